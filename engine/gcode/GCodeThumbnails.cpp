/*
 * Turns an RGBA thumbnail into the bytes of one of several image formats, some binary and some
 * text. encode_thumbnail picks a buffer class and an encoder, and the encoder fills the buffer's
 * data. Apart from PNG, the encoders here read the rows from last to first. The ColPic path has
 * the most stages: shrink, reduce to 16-bit colours, pack into palette and runs, then expand to
 * text inside the same buffer.
 */
#include "engine/gcode/GCodeThumbnails.hpp"

#include "engine/utils/Exception.hpp"
#include "engine/utils/PngEncoder.hpp"

#include <jpeglib.h>
#include <qoi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Plyvex::GCodeThumbnails {

namespace {

// colpic_pack addresses colours in banks of 32 and writes the bank as 0xE0 + bank. 1024 colours
// make 32 banks, the last written as 0xFF, so a higher limit would no longer fit the byte.
constexpr size_t colpic_colour_limit = 1024;
constexpr uint32_t colpic_max_side = 512;
constexpr uint16_t colpic_transparent = 0xEF9E;

// The pixels with the last row first.
std::vector<uint8_t> rows_reversed(const ThumbnailData& t) {
    // Four bytes per pixel, so the pixel vector must hold width * height * 4 bytes or the copies
    // below read past its end.
    const size_t row = size_t(t.width) * 4;
    std::vector<uint8_t> out(t.pixels.size());
    for (size_t y = 0; y < t.height; ++y)
        std::memcpy(out.data() + y * row, t.pixels.data() + (t.height - 1 - y) * row, row);
    return out;
}

uint16_t rgb565(unsigned r, unsigned g, unsigned b) {
    // Keeps the top 5, 6 and 5 bits of the channels: (255, 128, 8) becomes 31, 32 and 1, packed as
    // 0xFC01. Inputs must not exceed 255, or red would spill past 16 bits.
    return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

void put_u32_le(uint8_t* at, uint32_t v) {
    // Written byte by byte, so the result does not depend on the byte order of the host.
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

// Box-filtered copy of an RGBA image at a smaller size.
std::vector<uint8_t> resampled(const ThumbnailData& t, uint32_t w, uint32_t h) {
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        const uint64_t y0 = uint64_t(y) * t.height / h;
        // Each target row averages the source rows y0 up to but not including y1, and the max
        // keeps that range from being empty. Going from 1000 to 512 rows, row 0 takes source row 0
        // and row 1 takes rows 1 and 2.
        const uint64_t y1 = std::max(y0 + 1, uint64_t(y + 1) * t.height / h);
        for (uint32_t x = 0; x < w; ++x) {
            const uint64_t x0 = uint64_t(x) * t.width / w;
            const uint64_t x1 = std::max(x0 + 1, uint64_t(x + 1) * t.width / w);
            uint64_t sum[4] = {0, 0, 0, 0};
            for (uint64_t sy = y0; sy < y1; ++sy)
                for (uint64_t sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += t.pixels[(sy * t.width + sx) * 4 + size_t(c)];
            const uint64_t count = (y1 - y0) * (x1 - x0);
            // Adding half the count rounds to nearest: a sum of 5 over 2 pixels gives 3, not 2.
            for (int c = 0; c < 4; ++c)
                out[(size_t(y) * w + x) * 4 + size_t(c)] = uint8_t((sum[c] + count / 2) / count);
        }
    }
    return out;
}

[[noreturn]] void jpeg_fail(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    // The exception lands in the catch block of encode_jpg, which releases the compressor before
    // passing it on.
    throw RuntimeError(std::string("JPEG encoding failed: ") + message);
}

} // namespace

std::unique_ptr<CompressedImageBuffer> encode_thumbnail(const ThumbnailData& thumbnail,
                                                        GCodeThumbnailsFormat format) {
    std::unique_ptr<CompressedImageBuffer> out;
    // PNG is the starting choice, so the VxPNG and default cases only pick their buffer class.
    void (*encode)(const ThumbnailData&, CompressedImageBuffer&) = encode_png;
    switch (format) {
    case gtfJPG:
        out = std::make_unique<CompressedJPG>();
        encode = encode_jpg;
        break;
    case gtfQOI:
        out = std::make_unique<CompressedQOI>();
        encode = encode_qoi;
        break;
    case gtfBTT_TFT:
        out = std::make_unique<CompressedBIQU>();
        encode = encode_btt_tft;
        break;
    case gtfVxPNG:
        out = std::make_unique<CompressedVXPNG>();
        break;
    case gtfColPic:
        out = std::make_unique<CompressedColPic>();
        encode = encode_colpic;
        break;
    default:
        out = std::make_unique<CompressedPNG>();
        break;
    }
    // An unfilled thumbnail still returns a buffer of the right class, only without encoded data.
    if (thumbnail.is_filled())
        encode(thumbnail, *out);
    return out;
}

void encode_png(const ThumbnailData& t, CompressedImageBuffer& out) {
    // No rows are reversed here, unlike in the other encoders; the pixels are handed over in
    // stored order.
    out.data = encode_png_rgba(t.pixels.data(), t.width, t.height, true, 6);
}

void encode_jpg(const ThumbnailData& t, CompressedImageBuffer& out) {
    jpeg_compress_struct info;
    // libjpeg reports errors through this hook, which must not return.
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    error.error_exit = jpeg_fail;
    // A null pointer with size 0 makes jpeg_mem_dest allocate the output itself. This function
    // then owns that memory and must release it with std::free; both variables are final only
    // after jpeg_finish_compress.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_create_compress(&info);
    try {
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = t.width;
        info.image_height = t.height;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        std::vector<uint8_t> row(size_t(t.width) * 3);
        while (info.next_scanline < info.image_height) {
            // next_scanline is advanced by jpeg_write_scanlines, which is what ends the loop. In
            // an image of height 3, scanlines 0, 1 and 2 read source rows 2, 1 and 0.
            const uint8_t* source =
                t.pixels.data() + size_t(t.height - 1 - info.next_scanline) * t.width * 4;
            // Only the three colour bytes are copied. Alpha is dropped without blending, so a
            // transparent pixel shows its stored colour.
            for (size_t x = 0; x < t.width; ++x)
                std::memcpy(row.data() + x * 3, source + x * 4, 3);
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
    } catch (...) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw;
    }
    // Destroying the compressor does not free the output buffer, so its bytes can still be copied
    // afterwards.
    jpeg_destroy_compress(&info);
    out.data.assign(buffer, buffer + size);
    std::free(buffer);
}

void encode_qoi(const ThumbnailData& t, CompressedImageBuffer& out) {
    const std::vector<uint8_t> pixels = rows_reversed(t);
    const qoi_desc description{t.width, t.height, 4, 0};
    int size = 0;
    // qoi_encode returns memory from malloc, or null on failure, so the result is copied out and
    // then freed.
    void* encoded = qoi_encode(pixels.data(), &description, &size);
    if (!encoded)
        throw RuntimeError("QOI encoding failed");
    const uint8_t* bytes = static_cast<const uint8_t*>(encoded);
    out.data.assign(bytes, bytes + size);
    std::free(encoded);
}

void encode_btt_tft(const ThumbnailData& t, CompressedImageBuffer& out) {
    const std::vector<uint8_t> pixels = rows_reversed(t);
    // A row writes 4 * width + 3 characters, one less than reserved. The vector is not shortened,
    // so the data ends in height + 1 zero bytes: a 2x2 image reserves 25 and writes 22.
    const size_t reserved = (4 * size_t(t.width) + 4) * t.height + 1;
    std::vector<uint8_t>& text = out.data;
    text.assign(reserved, 0);
    size_t at = 0;
    static constexpr char digits[] = "0123456789abcdef";
    for (size_t y = 0; y < t.height; ++y) {
        text[at++] = ';';
        for (size_t x = 0; x < t.width; ++x) {
            const uint8_t* p = pixels.data() + (y * t.width + x) * 4;
            const unsigned a = p[3];
            // Scaling by alpha blends the pixel onto black: a red of 200 at alpha 128 becomes 100.
            uint16_t v = rgb565(p[0] * a / 255, p[1] * a / 255, p[2] * a / 255);
            // Values the screens show as stray dots are written black.
            if (v == 0x0020 || v == 0x0841 || v == 0x0861)
                v = 0;
            for (int shift = 12; shift >= 0; shift -= 4)
                text[at++] = uint8_t(digits[(v >> shift) & 15]);
        }
        text[at++] = '\r';
        text[at++] = '\n';
    }
}

size_t colpic_pack(const uint16_t* values, uint32_t w, uint32_t h, uint8_t* buffer,
                   size_t buffer_size, size_t colour_limit) {
    const size_t count = size_t(w) * h;
    struct Colour {
        uint16_t value;
        uint32_t count;
        uint32_t first_seen;
    };
    std::vector<Colour> palette;
    std::vector<int32_t> index_of(65536, -1);
    // Counting stops as soon as the palette is full, so later pixels neither add colours nor raise
    // counts.
    for (size_t i = 0; i < count && palette.size() < colour_limit; ++i) {
        int32_t& index = index_of[values[i]];
        if (index >= 0) {
            ++palette[size_t(index)].count;
        } else {
            index = int32_t(palette.size());
            palette.push_back({values[i], 1, uint32_t(i)});
        }
    }
    // Largest count first; among equal counts the colour met later comes first.
    std::sort(palette.begin(), palette.end(), [](const Colour& a, const Colour& b) {
        // first_seen differs for each entry, so the order is fully determined even though
        // std::sort is not stable.
        return a.count != b.count ? a.count > b.count : a.first_seen > b.first_seen;
    });
    // The table held positions in order of appearance; the run loop needs the positions after
    // sorting.
    std::fill(index_of.begin(), index_of.end(), -1);
    for (size_t i = 0; i < palette.size(); ++i)
        index_of[palette[i].value] = int32_t(i);

    const size_t palette_bytes = 2 * palette.size();
    if (buffer_size < 32 + palette_bytes)
        return 0;
    // The header takes 32 bytes, and those not set below stay zero. The run length at offset 20 is
    // filled in last, once it is known.
    std::memset(buffer, 0, 32);
    buffer[0] = 3;
    put_u32_le(buffer + 4, w);
    put_u32_le(buffer + 8, h);
    put_u32_le(buffer + 12, 0x05DDC33C);
    put_u32_le(buffer + 16, uint32_t(palette_bytes));
    for (size_t i = 0; i < palette.size(); ++i) {
        buffer[32 + 2 * i] = uint8_t(palette[i].value);
        buffer[32 + 2 * i + 1] = uint8_t(palette[i].value >> 8);
    }

    uint8_t* const runs = buffer + 32 + palette_bytes;
    const size_t limit = buffer_size - 32 - palette_bytes;
    size_t used = 0;
    // Bank 0 is taken as selected at the start, so an image with at most 32 colours needs no bank
    // byte.
    unsigned current_high = 0;
    auto put = [&](uint8_t byte) {
        if (used >= limit)
            return false;
        runs[used++] = byte;
        return true;
    };
    for (size_t i = 0; i < count;) {
        size_t run = 1;
        // The length of a long run is stored in a single byte, hence the cap at 255.
        while (i + run < count && run < 255 && values[i + run] == values[i])
            ++run;
        const int32_t listed = index_of[values[i]];
        // A colour that did not get into the palette is drawn as entry 0, the most frequent one.
        const unsigned index = listed < 0 ? 0 : unsigned(listed);
        const unsigned high = index / 32;
        const unsigned low = index % 32;
        // The bank byte is written only when the bank changes. Index 70 is bank 2, entry 6, so a
        // run of 3 gives 0xE2 and then 3 * 32 + 6 = 102.
        if (high != current_high) {
            if (!put(uint8_t(0xE0 + high)))
                break;
            current_high = high;
        }
        // Short runs pack into one byte from 32 to 223; a run of 7 would reach 224, where the bank
        // bytes begin. Longer runs write the entry, below 32, and then the length, so the first
        // byte tells the three cases apart.
        if (run <= 6) {
            if (!put(uint8_t(run * 32 + low)))
                break;
        } else if (!put(uint8_t(low)) || !put(uint8_t(run))) {
            break;
        }
        i += run;
    }
    put_u32_le(buffer + 20, uint32_t(used));
    return 32 + palette_bytes + used;
}

size_t colpic_text(const uint16_t* values, uint32_t w, uint32_t h, uint8_t* buffer,
                   size_t buffer_size, size_t colour_limit) {
    size_t n = colpic_pack(values, w, h, buffer, buffer_size, colour_limit);
    if (n == 0)
        return 0;
    // Pads by one to three bytes, never zero: 40 bytes become 42 and then 56 characters, while 42
    // become 45 and then 60.
    const size_t padding = 3 - n % 3;
    if (n + padding > buffer_size)
        return 0;
    std::memset(buffer + n, 0, padding);
    n += padding;
    const size_t length = n * 4 / 3;
    // The text needs one more byte for its closing zero, so a length equal to the buffer size is
    // refused as well.
    if (length >= buffer_size)
        return 0;
    // From the last group to the first, so the text never overwrites bytes still to be read.
    for (size_t g = n / 3; g-- > 0;) {
        // The three bytes are copied out first because in group 0 the four characters land on top
        // of them.
        const uint8_t b0 = buffer[3 * g], b1 = buffer[3 * g + 1], b2 = buffer[3 * g + 2];
        const uint8_t sextets[4] = {uint8_t(b0 >> 2), uint8_t((b0 & 3) << 4 | b1 >> 4),
                                    uint8_t((b1 & 15) << 2 | b2 >> 6), uint8_t(b2 & 63)};
        // The characters run up from '0'. Value 44 would be code 92, a backslash, and is written
        // as '~' instead.
        for (size_t k = 0; k < 4; ++k)
            buffer[4 * g + k] = sextets[k] == 44 ? uint8_t('~') : uint8_t(48 + sextets[k]);
    }
    buffer[length] = 0;
    return length;
}

void encode_colpic(const ThumbnailData& t, CompressedImageBuffer& out) {
    uint32_t w = t.width;
    uint32_t h = t.height;
    if (w > colpic_max_side || h > colpic_max_side) {
        const double q = double(w) / double(h);
        if (q > 1) {
            w = colpic_max_side;
            // Scales the longer side to 512 and keeps the proportions: 1600x800 becomes 512x256.
            // The lower bound of 1 stops a very thin image from losing a side altogether.
            h = std::max(1u, uint32_t(colpic_max_side / q));
        } else {
            h = colpic_max_side;
            w = std::max(1u, uint32_t(q * colpic_max_side));
        }
    }
    const std::vector<uint8_t> source =
        w == t.width && h == t.height ? t.pixels : resampled(t, w, h);
    const size_t count = size_t(w) * h;
    std::vector<uint16_t> values(count);
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* row = source.data() + (h - 1 - y) * size_t(w) * 4;
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* p = row + x * 4;
            // Only an alpha of exactly 0 counts as transparent; a partly transparent pixel keeps
            // its full colour, with no blending as in encode_btt_tft.
            values[y * w + x] = p[3] == 0 ? colpic_transparent : rgb565(p[0], p[1], p[2]);
        }
    }
    // Ten bytes per pixel hold any large image; small ones need room for the header, a
    // palette and up to three run bytes per pixel, grown by a third as text.
    const size_t binary_bound = 32 + 2 * std::min(count, colpic_colour_limit) + 3 * count + 3;
    // For a single pixel the bound is 32 + 2 + 3 + 3 = 40 bytes, giving 55 as text, far more than
    // the 10 of the first rule.
    const size_t size = std::max(10 * count, binary_bound * 4 / 3 + 2);
    std::vector<uint8_t> buffer(size, 0);
    if (colpic_text(values.data(), w, h, buffer.data(), size, colpic_colour_limit) == 0)
        return;
    // The whole buffer is handed over, so the vector's size is the reserved size; the text ends at
    // its first zero byte.
    out.data = std::move(buffer);
}

std::string hex_text(unsigned value) {
    char text[16];
    // A 32-bit value has at most eight hex digits, so the text fits the array.
    const int n = std::snprintf(text, sizeof text, "%x", value);
    return std::string(text, size_t(n));
}

std::string pad_left(std::string text, size_t width, char fill) {
    // Text already at or over the width is returned whole, never cut; "a" padded to 4 with '0'
    // gives "000a".
    if (text.size() < width)
        text.insert(0, width - text.size(), fill);
    return text;
}

} // namespace Plyvex::GCodeThumbnails
