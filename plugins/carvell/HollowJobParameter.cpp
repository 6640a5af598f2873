// The record the hollowing job hands the voxel library.
#include "carvell/HollowJobParameter.h"

// Fills one record from the job's three settings, copied without a check, and nine values that are
// the same for every run; the fill values are written even when fillEnabled is false.
voxkit::HollowingParameter hollowJobParameter(float thickness, bool fillEnabled, float fillRatio) {
    voxkit::HollowingParameter parameter;
    parameter.thickness = double(thickness);
    parameter.precision = 0.5;
    parameter.offset = 0.0;
    parameter.quality = 1.0;
    parameter.closingDistance = 1.0;
    parameter.fillEnabled = fillEnabled;
    parameter.fillType = 0;
    parameter.fillScale = 1.0f;
    parameter.fillRatio = fillRatio;
    parameter.fillThickness = 1.0f;
    parameter.fillSpacingXY = 5.0f;
    parameter.fillSpacingZ = 5.0f;
    return parameter;
}
