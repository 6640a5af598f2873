/*
 * Encodes small generated RGBA images in the supported thumbnail formats and checks the bytes by
 * decoding them again. PNG, QOI and JPEG are read back with their own libraries, the BTT text is
 * compared literally, and ColPic text goes through a decoder written here. The encoders put the
 * last image row first, so expected pixels are flipped before they are compared.
 */
#include "engine/gcode/GCodeThumbnails.hpp"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>
#include <qoi.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Plyvex {
namespace {

using namespace GCodeThumbnails;

// Fills the bytes with a repeatable pattern in which neighbouring bytes differ, so swapped rows or
// channels show up. i / 4 is the pixel number: byte 5 with seed 0 is (185 + 0 + 5) % 251 = 190.
ThumbnailData image(uint32_t w, uint32_t h, uint32_t seed = 0) {
    ThumbnailData t;
    t.width = w;
    t.height = h;
    t.pixels.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < t.pixels.size(); ++i)
        t.pixels[i] = uint8_t((i * 37 + seed * 11 + i / 4 * 5) % 251);
    return t;
}

// The pixels with the last row first, as every encoder writes them.
std::vector<uint8_t> flipped(const ThumbnailData& t) {
    std::vector<uint8_t> out;
    // The comparison uses y before it is decremented, so the body runs from height - 1 down to 0
    // without the unsigned counter wrapping inside it.
    for (size_t y = t.height; y-- > 0;)
        out.insert(out.end(), t.pixels.begin() + y * t.width * 4,
                   t.pixels.begin() + (y + 1) * t.width * 4);
    return out;
}

TEST(Thumbnails, FillTestAndDispatch) {
    ThumbnailData huge;
    huge.width = huge.height = 65536; // 2^34 bytes: zero when counted in 32 bits
    // The pixel vector is empty here, so a byte count that had wrapped to zero would match its
    // size and pass for a filled image. An unfilled image still gives a buffer object, with size
    // 0.
    EXPECT_FALSE(huge.is_filled());
    EXPECT_EQ(encode_thumbnail(huge, gtfColPic)->size(), 0u);
    ThumbnailData short_pixels = image(4, 4);
    short_pixels.pixels.pop_back();
    EXPECT_FALSE(short_pixels.is_filled());
    ThumbnailData filled = image(2, 3);
    filled.host_values = {1, 2, 3};
    EXPECT_TRUE(filled.is_filled());
    // clear() makes the image unfilled but leaves host_values as they were.
    filled.clear();
    EXPECT_FALSE(filled.is_filled());
    EXPECT_EQ(filled.host_values[2], 3);

    // A format value outside the enumerators, here 42, must still give a non-empty buffer with the
    // plain thumbnail tag.
    const struct {
        GCodeThumbnailsFormat format;
        const char* tag;
    } cases[] = {{gtfPNG, "thumbnail"},
                 {gtfJPG, "thumbnail_JPG"},
                 {gtfQOI, "thumbnail_QOI"},
                 {gtfBTT_TFT, "thumbnail_BIQU"},
                 {gtfVxPNG, "png"},
                 {gtfColPic, "thumbnail_QIDI"},
                 {GCodeThumbnailsFormat(42), "thumbnail"}};
    const ThumbnailData small = image(3, 2);
    for (const auto& c : cases) {
        const auto buffer = encode_thumbnail(small, c.format);
        EXPECT_EQ(buffer->block_tag(), c.tag);
        EXPECT_GT(buffer->size(), 0u) << c.tag;
    }
    // These two formats differ in their tag only; the encoded bytes are the same.
    EXPECT_EQ(encode_thumbnail(small, gtfVxPNG)->data, encode_thumbnail(small, gtfPNG)->data);
    EXPECT_EQ(hex_text(0xbeef), "beef");
    EXPECT_EQ(pad_left(hex_text(0x2a), 4, '0'), "002a");
    // Padding never shortens: text longer than the width comes back whole.
    EXPECT_EQ(pad_left("12345", 4, '0'), "12345");
}

TEST(Thumbnails, PngDecodesToTheFlippedImage) {
    const ThumbnailData t = image(7, 5);
    const auto png = encode_thumbnail(t, gtfPNG);
    png_image decoded;
    // libpng's simplified API expects a zeroed struct with the version set before the first call.
    std::memset(&decoded, 0, sizeof decoded);
    decoded.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, png->data.data(), png->size()));
    EXPECT_EQ(decoded.width, 7u);
    EXPECT_EQ(decoded.height, 5u);
    // The format has to be set before PNG_IMAGE_SIZE, which computes the buffer size from it, and
    // before the final read, which converts to it.
    decoded.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(decoded));
    ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(pixels, flipped(t));
}

TEST(Thumbnails, QoiRoundTrip) {
    const ThumbnailData t = image(9, 4);
    const auto qoi = encode_thumbnail(t, gtfQOI);
    qoi_desc description;
    // The last argument asks for four channels in the output, whereas description reports what the
    // header says. qoi_decode allocates the pixels, so they are freed at the end of the test.
    void* decoded = qoi_decode(qoi->data.data(), int(qoi->size()), &description, 4);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(description.width, 9u);
    EXPECT_EQ(description.height, 4u);
    EXPECT_EQ(description.channels, 4);
    EXPECT_EQ(description.colorspace, 0);
    const uint8_t* bytes = static_cast<const uint8_t*>(decoded);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + t.pixels.size()), flipped(t));
    std::free(decoded);
}

TEST(Thumbnails, JpegIsARealImageOfTheFlippedColours) {
    // Top half red, bottom half blue, with an alpha that must be dropped.
    ThumbnailData t;
    t.width = t.height = 16;
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            t.pixels.insert(t.pixels.end(), {uint8_t(y < 8 ? 250 : 0), 0, uint8_t(y < 8 ? 0 : 250),
                                             uint8_t(x * 16)});
    const auto jpg = encode_thumbnail(t, gtfJPG);
    // The size is asserted first because the next checks index the data. FF D8 is the marker that
    // opens a JPEG stream.
    ASSERT_GT(jpg->size(), 4u);
    EXPECT_EQ(jpg->data[0], 0xFF);
    EXPECT_EQ(jpg->data[1], 0xD8);

    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    // The error manager must be in place before the decompressor is created, since libjpeg reports
    // failures through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpg->data.data(), jpg->size());
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    jpeg_start_decompress(&info);
    EXPECT_EQ(info.output_width, 16u);
    EXPECT_EQ(info.output_components, 3);
    std::vector<uint8_t> rows(16 * 16 * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rows.data() + info.output_scanline * 16 * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // First decoded row: the source's last row, blue.
    const uint8_t* first = rows.data() + (1 * 16 + 4) * 3;
    // JPEG is lossy, so the checks use limits instead of exact values and sample column 4 of rows
    // 1 and 14, well away from the edge where the colours meet.
    const uint8_t* last = rows.data() + (14 * 16 + 4) * 3;
    EXPECT_LT(first[0], 20);
    EXPECT_GT(first[2], 230);
    EXPECT_GT(last[0], 230);
    EXPECT_LT(last[2], 20);
}

TEST(Thumbnails, BttTftText) {
    ThumbnailData t;
    t.width = 3;
    t.height = 2;
    // Colours are scaled by alpha before they are packed as RGB565: red 255 at alpha 128 becomes
    // 128, then 16 in five bits, which gives 8000. The grey 8, 8, 8 packs to 0x0841, and 8, 4, 8
    // to 0x0821.
    t.pixels = {255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 128, // top row
                8,   8,   8,   255, 8, 4, 8, 255, 0,   0, 0, 0};
    const auto text = encode_thumbnail(t, gtfBTT_TFT);
    // The buffer has 16 bytes a row plus one, 33 in total, while a row of text takes 15: the
    // semicolon, twelve digits, CR and LF. The text therefore ends at offset 30 with a NUL.
    ASSERT_EQ(text->size(), (4u * 3 + 4) * 2 + 1);
    // Bottom row first; 0x0841 is written as 0000, 0x0821 is not.
    const std::string expected_text = ";000008210000\r\n;ffff00008000\r\n";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->data.data())), expected_text);
    EXPECT_EQ(text->data[expected_text.size()], 0);
}

// Reads a ColPic text back: the header fields and every pixel's RGB565 value.
struct ColPicImage {
    uint32_t width = 0, height = 0, data_size = 0;
    std::vector<uint16_t> palette;
    // One value per pixel in stored order, so the first one belongs to the image's last row.
    std::vector<uint16_t> values;
};

ColPicImage decode_colpic(const CompressedImageBuffer& buffer) {
    const std::string text(reinterpret_cast<const char*>(buffer.data.data()));
    EXPECT_EQ(text.size() % 4, 0u);
    std::vector<uint8_t> bytes;
    for (size_t g = 0; g + 3 < text.size(); g += 4) {
        uint32_t bits = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[g + k];
            // A character carries six bits as its code minus 48. The value 44 would be a
            // backslash, so it is written as a tilde instead.
            const uint32_t v = c == '~' ? 44u : uint32_t(c - 48);
            EXPECT_LT(v, 64u);
            EXPECT_NE(c, '\\');
            // Four characters make three bytes, highest bits first. For 0`00 the values are 0, 48,
            // 0, 0, which give 0x030000 and so the bytes 3, 0, 0.
            bits = bits << 6 | v;
        }
        bytes.insert(bytes.end(), {uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)});
    }
    // Header numbers are stored low byte first. The palette size at 16 and the data size at 20
    // both count bytes, and the palette starts at 32.
    auto u32 = [&](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    ColPicImage image;
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(u32(12), 0x05DDC33Cu);
    image.width = u32(4);
    image.height = u32(8);
    const uint32_t palette_size = u32(16);
    image.data_size = u32(20);
    for (size_t i = 0; i < palette_size / 2; ++i)
        image.palette.push_back(uint16_t(bytes[32 + 2 * i] | bytes[33 + 2 * i] << 8));
    size_t at = 32 + palette_size;
    const size_t end = at + image.data_size;
    // Selects a block of 32 palette entries and stays in force until another byte from 0xE0 up
    // changes it. With five bits for the block and five for the entry, the highest index is 1023.
    unsigned high = 0;
    while (at < end) {
        const uint8_t b = bytes[at++];
        unsigned run = 0, low = 0;
        if (b >= 0xE0) {
            high = b - 0xE0u;
            continue;
        }
        // Short runs fit one byte: 0x45 is 69, a run of 2 with entry 5, which after 0xE1 means
        // palette index 37. Below 32 the byte is the entry alone and the next byte holds the run,
        // up to 255.
        if (b >= 32) {
            run = b / 32u;
            low = b % 32u;
        } else {
            low = b;
            run = bytes[at++];
        }
        image.values.insert(image.values.end(), run, image.palette.at(high * 32 + low));
    }
    return image;
}

TEST(Thumbnails, ColPicText) {
    // Every text starts with the version byte 3 and two zero bytes: "0`00".
    ThumbnailData clear;
    clear.width = clear.height = 20;
    clear.pixels.assign(20 * 20 * 4, 0);
    const auto transparent = encode_thumbnail(clear, gtfColPic);
    ASSERT_GT(transparent->size(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(transparent->data.data()), 4), "0`00");
    const ColPicImage decoded = decode_colpic(*transparent);
    // Fully transparent pixels come out as this one background colour, so the palette has a single
    // entry.
    EXPECT_EQ(decoded.palette, std::vector<uint16_t>{0xEF9E});
    // 400 pixels: one run of 255 and one of 145, two bytes each.
    EXPECT_EQ(decoded.data_size, 4u);
    EXPECT_EQ(decoded.values, std::vector<uint16_t>(400, 0xEF9E));

    // 1600 distinct colours: the first 1024 met (bottom row first) make the palette, the rest
    // take index 0.
    ThumbnailData many;
    many.width = many.height = 40;
    // The largest product is 1599 * 37 = 59163, below 65536, so no two pixels share a colour. The
    // shifts place the bits so that packing to RGB565 gives v again.
    for (uint32_t i = 0; i < 1600; ++i) {
        const uint32_t v = i * 37 % 65536;
        many.pixels.insert(
            many.pixels.end(),
            {uint8_t((v >> 11) << 3), uint8_t(((v >> 5) & 63) << 2), uint8_t((v & 31) << 3), 255});
    }
    const ColPicImage rich = decode_colpic(*encode_thumbnail(many, gtfColPic));
    ASSERT_EQ(rich.palette.size(), 1024u);
    ASSERT_EQ(rich.values.size(), 1600u);
    for (size_t row = 0; row < 40; ++row) {
        for (size_t x = 0; x < 40; ++x) {
            // Undoes the flip: stored row 0 is source row 39. The 1024 listed colours cover stored
            // rows 0 to 24 and the first 24 pixels of row 25.
            const size_t source = (39 - row) * 40 + x;
            const uint16_t expected = uint16_t(source * 37 % 65536);
            const bool listed = row * 40 + x < 1024;
            EXPECT_EQ(rich.values[row * 40 + x], listed ? expected : rich.palette[0]);
        }
    }

    // Images beyond 512 pixels are resampled, keeping the aspect ratio.
    for (const auto& [w, h, ew, eh] :
         {std::tuple{600u, 300u, 512u, 256u}, std::tuple{300u, 600u, 256u, 512u}}) {
        ThumbnailData big;
        big.width = w;
        big.height = h;
        big.pixels.assign(size_t(w) * h * 4, 0);
        // The left half opaque green, so the scaled image shows the same split.
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w / 2; ++x) {
                big.pixels[(y * w + x) * 4 + 1] = 252;
                big.pixels[(y * w + x) * 4 + 3] = 255;
            }
        const ColPicImage scaled = decode_colpic(*encode_thumbnail(big, gtfColPic));
        EXPECT_EQ(scaled.width, ew);
        EXPECT_EQ(scaled.height, eh);
        ASSERT_EQ(scaled.values.size(), size_t(ew) * eh);
        // Green 252 packs to 63 << 5, which is 0x07E0. The first and last pixel of a row lie far
        // from the middle, so blending at the split does not reach them.
        EXPECT_EQ(scaled.values[0], 0x07E0);
        EXPECT_EQ(scaled.values[ew - 1], 0xEF9E);
    }

    // A single pixel still fits its buffer.
    const ColPicImage one = decode_colpic(*encode_thumbnail(image(1, 1), gtfColPic));
    EXPECT_EQ(one.values.size(), 1u);
}

} // namespace
} // namespace Plyvex
