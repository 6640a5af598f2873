#pragma once

// Encoders of the preview images in the G-code header: PNG, JPEG, QOI and the text formats
// of BTT TFT and ColPic screens. Each buffer carries the tag of its block.

#include "engine/config/options/Enumerations.hpp"
#include "engine/gcode/ThumbnailData.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Plyvex::GCodeThumbnails {

struct CompressedImageBuffer {
    virtual ~CompressedImageBuffer() = default;
    virtual std::string_view block_tag() const = 0;
    std::vector<uint8_t> data;
    size_t size() const { return data.size(); }
};

struct CompressedPNG : CompressedImageBuffer {
    std::string_view block_tag() const override { return "thumbnail"; }
};
struct CompressedJPG : CompressedImageBuffer {
    std::string_view block_tag() const override { return "thumbnail_JPG"; }
};
struct CompressedQOI : CompressedImageBuffer {
    std::string_view block_tag() const override { return "thumbnail_QOI"; }
};
struct CompressedBIQU : CompressedImageBuffer {
    std::string_view block_tag() const override { return "thumbnail_BIQU"; }
};
struct CompressedVXPNG : CompressedImageBuffer {
    std::string_view block_tag() const override { return "png"; }
};
struct CompressedColPic : CompressedImageBuffer {
    std::string_view block_tag() const override { return "thumbnail_QIDI"; }
};

// The encoding the format asks for (PNG for any value not listed). A thumbnail that is not
// filled gives a buffer without data.
std::unique_ptr<CompressedImageBuffer> encode_thumbnail(const ThumbnailData& thumbnail,
                                                        GCodeThumbnailsFormat format);

// Every encoder writes the rows bottom-up: the last row of the pixels comes first.
// PNG: RGBA, filter 0, deflate level 6.
void encode_png(const ThumbnailData& thumbnail, CompressedImageBuffer& out);
// Baseline JPEG of the RGB channels (alpha dropped), quality 90.
void encode_jpg(const ThumbnailData& thumbnail, CompressedImageBuffer& out);
// QOI, 4 channels, colour space 0.
void encode_qoi(const ThumbnailData& thumbnail, CompressedImageBuffer& out);
// One line per row: ";" then a 4-digit hexadecimal RGB565 value per pixel (alpha
// premultiplied) and "\r\n"; NUL-terminated.
void encode_btt_tft(const ThumbnailData& thumbnail, CompressedImageBuffer& out);
// The run-length coded, palette-indexed ColPic binary as text of 6-bit characters;
// NUL-terminated. Images beyond 512 pixels are resampled to fit.
void encode_colpic(const ThumbnailData& thumbnail, CompressedImageBuffer& out);

// ColPic binary (header, RGB565 palette of at most `colour_limit` colours by frequency,
// runs) of the w × h values into `buffer`; returns its length.
size_t colpic_pack(const uint16_t* values, uint32_t w, uint32_t h, uint8_t* buffer,
                   size_t buffer_size, size_t colour_limit);
// colpic_pack, then the binary turned into text in place; returns the text length, 0 when
// it does not fit.
size_t colpic_text(const uint16_t* values, uint32_t w, uint32_t h, uint8_t* buffer,
                   size_t buffer_size, size_t colour_limit);

// Lower-case hexadecimal without prefix.
std::string hex_text(unsigned value);
// Padded on the left with `fill` to `width` characters.
std::string pad_left(std::string text, size_t width, char fill);

} // namespace Plyvex::GCodeThumbnails
