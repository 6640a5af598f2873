#pragma once

// What the export asks of the host's thumbnail renderer: images of the plate in the
// requested sizes, handed back as RGBA pixels.

#include "engine/gcode/ThumbnailData.hpp"

#include <functional>
#include <vector>

namespace Plyvex {

struct ThumbnailsParams {
    // Width and height of every image asked for.
    std::vector<std::pair<double, double>> sizes;
    bool printable_only = true;
    bool parts_only = true;
    bool show_bed = true;
    bool transparent_background = true;
    int32_t plate_id = 0;
};

// May be empty (no previews), and may return fewer images than asked for.
using ThumbnailsCallback = std::function<std::vector<ThumbnailData>(const ThumbnailsParams&)>;

} // namespace Plyvex
