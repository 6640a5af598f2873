#pragma once
// The host's calibration and thumbnail records as the engine keeps them.

#include <stratum/SceneRecords.h>

#include "engine/gcode/ThumbnailsParams.hpp"
#include "engine/print/CalibParams.hpp"

#include <vector>

namespace stratum {

Plyvex::Calib_Params engine_calibration(const Calib_Params& params);
std::vector<Plyvex::ThumbnailData> engine_thumbnails(const std::vector<ThumbnailData>& images);

} // namespace stratum
