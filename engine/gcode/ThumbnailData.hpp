#pragma once

// One RGBA preview image of the plate, rendered by the host.

#include <array>
#include <cstdint>
#include <vector>

namespace Plyvex {

struct ThumbnailData {
    uint32_t width = 0;
    uint32_t height = 0;
    // Supplied with the image by the host; the encoders do not read them.
    std::array<int32_t, 3> host_values{};
    // width × height × 4 bytes, RGBA, row after row.
    std::vector<uint8_t> pixels;

    // Both sizes non-zero and exactly the pixels they call for (counted in 64 bits, so a
    // huge image cannot pass with a short buffer).
    bool is_filled() const {
        return width != 0 && height != 0 && pixels.size() == uint64_t(width) * height * 4;
    }
    // Sizes 0, pixels emptied (storage kept); the host values stay.
    void clear() {
        width = height = 0;
        pixels.clear();
    }
};

} // namespace Plyvex
