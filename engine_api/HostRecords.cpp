/*
 * Copies the host's calibration and thumbnail records member by member into the engine's own
 * structs, leaving the host's originals untouched.
 */
#include "engine_api/HostRecords.hpp"

namespace stratum {

Plyvex::Calib_Params engine_calibration(const Calib_Params& params) {
    Plyvex::Calib_Params converted;
    converted.start = params.start;
    converted.end = params.end;
    converted.step = params.step;
    converted.band_height = params.band_height;
    converted.print_numbers = params.print_numbers;
    // The mode crosses over by its numeric value, so both enumerations have to number their modes
    // alike.
    converted.mode = static_cast<Plyvex::CalibMode>(params.CalibMode);
    return converted;
}

std::vector<Plyvex::ThumbnailData> engine_thumbnails(const std::vector<ThumbnailData>& images) {
    std::vector<Plyvex::ThumbnailData> converted;
    converted.reserve(images.size());
    for (const ThumbnailData& image : images) {
        Plyvex::ThumbnailData& out = converted.emplace_back();
        out.width = image.width;
        out.height = image.height;
        // The host's three separate values are gathered in the order 0, 1, 2.
        out.host_values = {image.value0, image.value1, image.value2};
        out.pixels = image.pixels;
    }
    return converted;
}

} // namespace stratum
