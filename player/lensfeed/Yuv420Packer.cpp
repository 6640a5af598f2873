// Packs decoded pictures into one contiguous planar YUV 4:2:0 buffer.
#include "lensfeed/Yuv420Packer.hpp"

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace Plyvex {

// Copies row by row because a decoder's line size may exceed the width; the padding is left
// behind. An empty picture returns 0 and leaves the buffer alone.
std::size_t pack_yuv420(const uint8_t* const planes[3], const int line_sizes[3], int width,
                        int height, std::vector<uint8_t>& buffer) {
    if (width <= 0 || height <= 0)
        return 0;
    const std::size_t w = std::size_t(width);
    const std::size_t area = w * std::size_t(height);
    // For 1920 × 1080, area is 2073600 and quarter 518400, so U starts at byte 2073600, V at
    // 2592000, and the total is 3110400.
    const std::size_t quarter = area / 4;
    const std::size_t total = (3 * area) / 2;
    // The buffer never shrinks, so after a larger picture it holds stale bytes past the end: go by
    // the returned count, not by its size.
    if (buffer.size() < total)
        buffer.resize(total);
    uint8_t* out = buffer.data();
    // The signed offset keeps a negative line size, which FFmpeg uses for pictures stored bottom
    // up, working.
    for (int r = 0; r < height; ++r)
        std::memcpy(out + std::size_t(r) * w, planes[0] + std::ptrdiff_t(r) * line_sizes[0], w);
    const std::size_t chroma_width = w / 2;
    for (int j = 0; j < height / 2; ++j) {
        const std::size_t offset = (w * std::size_t(j)) / 2;
        std::memcpy(out + area + offset, planes[1] + std::ptrdiff_t(j) * line_sizes[1],
                    chroma_width);
        std::memcpy(out + area + quarter + offset, planes[2] + std::ptrdiff_t(j) * line_sizes[2],
                    chroma_width);
    }
    return total;
}

namespace {

// The full-range ("J") formats are the plain ones with the full range: libswscale wants
// them named so, with the range set apart.
AVPixelFormat plain_format_of(AVPixelFormat format, bool& full_range) {
    // Assumed true for the listed formats; the default case takes it back.
    full_range = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        full_range = false;
        return format;
    }
}

// Source and target sizes are equal, so only the layout and range change. The caller owns the
// result, which is null when libswscale cannot convert the format.
SwsContext* make_scaler(int width, int height, AVPixelFormat format) {
    bool full_range = false;
    const AVPixelFormat source = plain_format_of(format, full_range);
    SwsContext* scaler = sws_getContext(width, height, source, width, height, AV_PIX_FMT_YUV420P,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler != nullptr && full_range) {
        int* in_table = nullptr;
        int* out_table = nullptr;
        int in_full = 0, out_full = 0, brightness = 0, contrast = 0, saturation = 0;
        // Setting replaces all the details together, so the current ones are read first and handed
        // back, with only the ranges chosen here: 1 for a full-range source, 0 for video-range
        // output.
        if (sws_getColorspaceDetails(scaler, &in_table, &in_full, &out_table, &out_full,
                                     &brightness, &contrast, &saturation) >= 0)
            sws_setColorspaceDetails(scaler, in_table, 1, out_table, 0, brightness, contrast,
                                     saturation);
    }
    return scaler;
}

} // namespace

Yuv420Packer::Yuv420Packer() = default;

Yuv420Packer::~Yuv420Packer() {
    sws_freeContext(m_scaler);
    av_frame_free(&m_converted);
}

// The scaler and the converted frame are kept between calls and rebuilt only when the picture's
// size or format changes.
std::size_t Yuv420Packer::pack(const AVFrame& picture) {
    const auto format = AVPixelFormat(picture.format);
    if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P)
        return pack_yuv420(picture.data, picture.linesize, picture.width, picture.height, m_buffer);

    // Other layouts would be read with the wrong plane sizes (4:2:2 chroma has twice the
    // rows, 10-bit samples two bytes): convert, full range to video range as Qt expects.
    if (m_scaler == nullptr || m_scaler_width != picture.width ||
        m_scaler_height != picture.height || m_scaler_format != picture.format) {
        sws_freeContext(m_scaler);
        m_scaler_format = -1;
        m_scaler = make_scaler(picture.width, picture.height, format);
        if (m_scaler == nullptr)
            return 0;
        // Recorded only once the scaler exists; after a failure m_scaler stays null, so the next
        // picture tries again.
        m_scaler_width = picture.width;
        m_scaler_height = picture.height;
        m_scaler_format = picture.format;
    }
    if (m_converted == nullptr || m_converted->width != picture.width ||
        m_converted->height != picture.height) {
        av_frame_free(&m_converted);
        m_converted = av_frame_alloc();
        if (m_converted == nullptr)
            return 0;
        // av_frame_get_buffer needs format and size set beforehand.
        m_converted->format = AV_PIX_FMT_YUV420P;
        m_converted->width = picture.width;
        m_converted->height = picture.height;
        if (av_frame_get_buffer(m_converted, 0) < 0) {
            // Frees the frame and nulls the pointer; otherwise the next picture of this size would
            // take a frame without planes for a usable one.
            av_frame_free(&m_converted);
            return 0;
        }
    }
    if (sws_scale(m_scaler, picture.data, picture.linesize, 0, picture.height, m_converted->data,
                  m_converted->linesize) <= 0)
        return 0;
    // The converted frame's rows may be padded for alignment, so it goes through the same packing.
    return pack_yuv420(m_converted->data, m_converted->linesize, picture.width, picture.height,
                       m_buffer);
}

} // namespace Plyvex
