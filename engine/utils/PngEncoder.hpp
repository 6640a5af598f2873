#pragma once

// PNG files of 8-bit RGBA images, written through zlib.

#include <cstdint>
#include <vector>

namespace Plyvex {

// One IDAT chunk, filter 0 on every row, deflate at `level` (0 to 9). With `flip_rows` the
// last row of `pixels` is written first. `pixels` holds width × height × 4 bytes.
std::vector<uint8_t> encode_png_rgba(const uint8_t* pixels, uint32_t width, uint32_t height,
                                     bool flip_rows, int level = 6);

} // namespace Plyvex
