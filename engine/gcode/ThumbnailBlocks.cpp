/*
 * Asks the host for preview images and writes each usable one to the G-code stream, in a layout
 * chosen by the format. Two screen formats write the encoder's own text behind a short marker. The
 * others turn the encoded bytes into base64, cut it into comment lines and frame it with a header
 * and an end line. Images are handled strictly in the order the callback returned them, because
 * the markers depend on how many came before.
 */
#include "engine/gcode/ThumbnailBlocks.hpp"

#include "engine/gcode/GCodeOutputStream.hpp"
#include "engine/gcode/GCodeThumbnails.hpp"
#include "engine/print/PrintBase.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace Plyvex {

namespace {

// The position is the six-bit value: 0 gives A, 26 gives a, 63 gives /.
constexpr char base64_alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The text encoders end their text with a zero byte.
std::string_view encoded_text(const GCodeThumbnails::CompressedImageBuffer& image) {
    const char* begin = reinterpret_cast<const char*>(image.data.data());
    // The search is bounded by the buffer size, so text without a zero byte is taken whole instead
    // of being read past its end.
    const void* zero = std::memchr(begin, 0, image.data.size());
    return std::string_view(begin, zero ? size_t(static_cast<const char*>(zero) - begin)
                                        : image.data.size());
}

void write_base64_block(GCodeOutputStream& stream, const ThumbnailData& thumbnail,
                        const GCodeThumbnails::CompressedImageBuffer& image,
                        GCodeThumbnailsFormat format, int extra_number) {
    // Every started group of three bytes takes four characters: 100 bytes give 34 groups and 136
    // characters.
    std::string encoded((image.size() + 2) / 3 * 4, '\0');
    encoded.resize(base64_encode(encoded.data(), image.data.data(), image.size()));
    const std::string tag(image.block_tag());
    std::string text = "; THUMBNAIL_BLOCK_START\n\n;\n; " + tag + " begin ";
    text += std::to_string(thumbnail.width);
    text += format == gtfVxPNG ? "*" : "x";
    // The length counts base64 characters alone, without the "; " prefixes and line feeds added
    // afterwards. A reader has to strip those before comparing: 136 characters go out as lines of
    // 78 and 58.
    text += std::to_string(thumbnail.height) + " " + std::to_string(encoded.size());
    if (format == gtfVxPNG) {
        text += " " + std::to_string(thumbnail.host_values[0]) + " " +
                std::to_string(thumbnail.host_values[1]) + " " + std::to_string(extra_number);
    }
    text += "\n";
    stream.write(text);
    stream.write(thumbnail_comment_lines(encoded));
    stream.write("; " + tag + " end\n; THUMBNAIL_BLOCK_END\n\n");
}

} // namespace

std::string thumbnail_comment_lines(std::string_view base64) {
    std::string lines;
    // Each line adds three characters, and the final 3 covers a last short line: 200 characters
    // need three lines, and 200 + 2 * 3 + 3 = 209 is exactly enough.
    lines.reserve(base64.size() + base64.size() / thumbnail_line_length * 3 + 3);
    for (size_t at = 0; at < base64.size(); at += thumbnail_line_length) {
        lines += "; ";
        lines += base64.substr(at, thumbnail_line_length);
        lines += '\n';
    }
    return lines;
}

size_t base64_encode(char* destination, const uint8_t* source, size_t count) {
    char* out = destination;
    size_t i = 0;
    // Written as a sum because `count - 3` would wrap around for inputs shorter than three bytes.
    // Only 24 bits of `v` are in use, so its top six need no mask.
    for (; i + 3 <= count; i += 3) {
        const uint32_t v = uint32_t(source[i]) << 16 | uint32_t(source[i + 1]) << 8 | source[i + 2];
        *out++ = base64_alphabet[v >> 18];
        *out++ = base64_alphabet[(v >> 12) & 63];
        *out++ = base64_alphabet[(v >> 6) & 63];
        *out++ = base64_alphabet[v & 63];
    }
    // The missing low bits are zero and "=" fills the group up to four characters: the single byte
    // 0x4D gives "TQ==", the bytes 0x4D 0x61 give "TWE=".
    if (count - i == 1) {
        const uint32_t v = uint32_t(source[i]) << 16;
        *out++ = base64_alphabet[v >> 18];
        *out++ = base64_alphabet[(v >> 12) & 63];
        *out++ = '=';
        *out++ = '=';
    } else if (count - i == 2) {
        const uint32_t v = uint32_t(source[i]) << 16 | uint32_t(source[i + 1]) << 8;
        *out++ = base64_alphabet[v >> 18];
        *out++ = base64_alphabet[(v >> 12) & 63];
        *out++ = base64_alphabet[(v >> 6) & 63];
        *out++ = '=';
    }
    return size_t(out - destination);
}

void write_thumbnail_blocks(const ThumbnailsCallback& callback, int32_t plate_id,
                            const std::vector<std::pair<double, double>>& sizes,
                            GCodeThumbnailsFormat format, GCodeOutputStream& stream,
                            const PrintBase& print, int extra_number) {
    // Calling an empty std::function would throw.
    if (!callback)
        return;
    ThumbnailsParams params;
    params.sizes = sizes;
    params.plate_id = plate_id;
    const std::vector<ThumbnailData> thumbnails = callback(params);
    size_t filled = 0;
    for (const ThumbnailData& thumbnail : thumbnails) {
        // Images skipped here do not advance `filled`, so the first usable one still counts as
        // number 0.
        if (!thumbnail.is_filled() || thumbnail.width > max_thumbnail_side ||
            thumbnail.height > max_thumbnail_side)
            continue;
        const auto image = GCodeThumbnails::encode_thumbnail(thumbnail, format);
        if (image && image->size() != 0) {
            switch (format) {
            case gtfBTT_TFT: {
                // The side limit keeps each size within four hex digits: 4096 is 1000 in hex.
                stream.write(
                    ";" +
                    GCodeThumbnails::pad_left(GCodeThumbnails::hex_text(thumbnail.width), 4, '0') +
                    GCodeThumbnails::pad_left(GCodeThumbnails::hex_text(thumbnail.height), 4, '0') +
                    "\r\n");
                stream.write(encoded_text(*image));
                if (filled + 1 == thumbnails.size())
                    stream.write("; bigtree thumbnail end\r\n\r\n");
                break;
            }
            case gtfColPic:
                // The first image gets a different marker from those after it.
                stream.write(std::string(filled == 0 ? "\n\n;gimage:" : "\n\n;simage:") +
                             std::string(encoded_text(*image)) + "\n\n");
                break;
            default:
                write_base64_block(stream, thumbnail, *image, format, extra_number);
                break;
            }
            print.raise_if_canceled();
        }
        ++filled;
    }
}

} // namespace Plyvex
