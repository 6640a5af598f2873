#pragma once
// The record the hollowing job hands the voxel library: the user's wall and
// fill settings beside the library settings the job keeps fixed. Free of Qt,
// so that a benchmark of the library asks exactly what the job asks.

#include "voxkit/HollowingParameter.h"

// `thickness` in the mesh's unit; `fillRatio` as the job took it (0.05 to 1).
voxkit::HollowingParameter hollowJobParameter(float thickness, bool fillEnabled, float fillRatio);
