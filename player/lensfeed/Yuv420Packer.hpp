#pragma once

// Packs decoded pictures into one contiguous planar YUV 4:2:0 buffer.

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace Plyvex {

// Copies three planes (with their line sizes) of a width × height 4:2:0 picture into
// `buffer` as Y (width × height), then U and V with width / 2 bytes per row and
// height / 2 rows each, rows placed at (width × row) / 2. The buffer grows to
// (3 × width × height) / 2 bytes when it is smaller; returns that byte count.
std::size_t pack_yuv420(const uint8_t* const planes[3], const int line_sizes[3], int width,
                        int height, std::vector<uint8_t>& buffer);

// Packs FFmpeg pictures of any pixel format: 8-bit 4:2:0 pictures are copied as they
// are, every other format (4:2:2, 4:4:4, deeper than 8 bits, RGB ...) is converted to
// 4:2:0 by libswscale first, so the colours stay right. One per decoding thread.
class Yuv420Packer {
public:
    Yuv420Packer();
    ~Yuv420Packer();
    Yuv420Packer(const Yuv420Packer&) = delete;
    Yuv420Packer& operator=(const Yuv420Packer&) = delete;

    // Packs `picture`; returns the byte count of bytes(), or 0 when the picture cannot
    // be converted (unknown format, no memory).
    std::size_t pack(const AVFrame& picture);
    const std::vector<uint8_t>& bytes() const { return m_buffer; }

private:
    std::vector<uint8_t> m_buffer;
    SwsContext* m_scaler = nullptr;
    // What m_scaler converts from: width, height, pixel format.
    int m_scaler_width = 0, m_scaler_height = 0, m_scaler_format = -1;
    AVFrame* m_converted = nullptr;
};

} // namespace Plyvex
