/*
 * Builds a PNG file in memory from raw RGBA pixels. The rows are first copied into one buffer,
 * each behind its filter byte, and that buffer is deflated as a whole. The signature and the three
 * chunks are then appended in the order the format demands, with put_chunk adding length and
 * checksum. A zlib failure throws before any output exists.
 */
#include "engine/utils/PngEncoder.hpp"

#include "engine/utils/Exception.hpp"

#include <zlib.h>

#include <cstring>
#include <string_view>

namespace Plyvex {

namespace {

void put_u32_be(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put_chunk(std::vector<uint8_t>& out, std::string_view type, const uint8_t* data, size_t size) {
    put_u32_be(out, uint32_t(size));
    // An index rather than a pointer, because the inserts below may reallocate the vector.
    const size_t type_at = out.size();
    out.insert(out.end(), type.begin(), type.end());
    if (size)
        out.insert(out.end(), data, data + size);
    uLong crc = crc32(0L, Z_NULL, 0);
    // The checksum covers the four type characters and the data but not the length field, hence
    // the start at type_at and the size of 4 + size.
    crc = crc32_z(crc, out.data() + type_at, 4 + size);
    put_u32_be(out, uint32_t(crc));
}

} // namespace

std::vector<uint8_t> encode_png_rgba(const uint8_t* pixels, uint32_t width, uint32_t height,
                                     bool flip_rows, int level) {
    const size_t row_bytes = size_t(width) * 4;
    // One extra byte per row for the filter type: a 2 × 2 image has 8 pixel bytes a row and takes
    // (8 + 1) * 2 = 18 bytes.
    std::vector<uint8_t> raw((row_bytes + 1) * height);
    for (size_t y = 0; y < height; ++y) {
        const size_t source_row = flip_rows ? height - 1 - y : y;
        uint8_t* row = raw.data() + y * (row_bytes + 1);
        row[0] = 0;
        std::memcpy(row + 1, pixels + source_row * row_bytes, row_bytes);
    }
    // Worst-case room for compress2, which then lowers compressed_size to the length really
    // written; the IDAT chunk must use that value, not the vector's size.
    uLongf compressed_size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> compressed(compressed_size);
    if (compress2(compressed.data(), &compressed_size, raw.data(), uLong(raw.size()), level) !=
        Z_OK)
        throw RuntimeError("PNG encoding failed");

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put_u32_be(header, width);
    put_u32_be(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, filter 0, no interlace
    put_chunk(png, "IHDR", header.data(), header.size());
    put_chunk(png, "IDAT", compressed.data(), compressed_size);
    put_chunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace Plyvex
