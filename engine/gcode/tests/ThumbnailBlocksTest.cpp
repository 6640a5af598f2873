/*
 * Writes thumbnail blocks to a scratch G-code file and compares the text read back with the
 * expected layout of each format. The helper blocks does the round trip for the tests that look at
 * output, feeding fixed images through the thumbnail callback, and base64_decode turns the text
 * back into bytes without using the code under test. The remaining checks cover the base64 helpers
 * and the cases that must leave the file empty.
 */
#include "engine/gcode/ThumbnailBlocks.hpp"
#include "engine/gcode/GCodeOutputStream.hpp"
#include "engine/gcode/GCodeThumbnails.hpp"
#include "engine/print/Print.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace Plyvex {
namespace {

// Fills four bytes per pixel with a repeatable pattern that wraps at 256, for example byte 14 is
// 434 + 2 = 436, stored as 180. Size and pixel count agree, so the image counts as filled until a
// caller changes it.
ThumbnailData patterned_image(uint32_t w, uint32_t h) {
    ThumbnailData t;
    t.width = w;
    t.height = h;
    t.pixels.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < t.pixels.size(); ++i)
        t.pixels[i] = uint8_t(i * 31 + i / 7);
    return t;
}

// The blocks of one call, as the file holds them.
std::string blocks(const std::vector<ThumbnailData>& images, GCodeThumbnailsFormat format,
                   ThumbnailsParams* asked = nullptr) {
    testing_support::ScratchDir scratch;
    const Print print;
    {
        // The inner scope closes and destroys the stream before the file is read, so buffered text
        // is on disk by then.
        GCodeOutputStream stream(scratch.path("t.gcode"), nullptr);
        write_thumbnail_blocks(
            [&](const ThumbnailsParams& params) {
                // The requested sizes are only recorded; the images returned are the caller's,
                // whatever their size.
                if (asked)
                    *asked = params;
                return images;
            },
            7, {{16, 16}, {300, 300}}, format, stream, print, 42);
        EXPECT_TRUE(stream.close());
    }
    // Binary mode keeps the \r\n line ends of some formats as they were written.
    std::ifstream in(scratch.path("t.gcode"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Expects only alphabet characters and padding, so line prefixes and line breaks must be stripped
// first. For "Zg==", Z is 25 and g is 32: 12 bits are gathered, the top 8 give 102, which is 'f',
// and the 4 left over are dropped at the padding.
std::vector<uint8_t> base64_decode(const std::string& text) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=')
            break;
        // Older bits fall off the top of the 32-bit value, which does no harm because at most 14
        // bits are needed at a time.
        bits = bits << 6 | uint32_t(alphabet.find(c));
        if ((count += 6) >= 8) {
            count -= 8;
            out.push_back(uint8_t(bits >> count));
        }
    }
    return out;
}

TEST(ThumbnailBlocks, Base64AndItsLines) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& [plain, encoded] : cases) {
        // Each started group of 3 bytes takes 4 characters: 1 byte gives 4, 6 bytes give 8. A '?'
        // left in the result would show a character that was not written.
        std::string out((plain.size() + 2) / 3 * 4, '?');
        EXPECT_EQ(
            base64_encode(out.data(), reinterpret_cast<const uint8_t*>(plain.data()), plain.size()),
            encoded.size());
        EXPECT_EQ(out, encoded);
    }
    const std::string a78(78, 'A'), a79(79, 'A');
    // With the "; " prefix, 78 characters make a line of 80; the 79th starts a new line.
    EXPECT_EQ(thumbnail_comment_lines(a78), "; " + a78 + "\n");
    EXPECT_EQ(thumbnail_comment_lines(a79), "; " + a78 + "\n; A\n");
    EXPECT_EQ(thumbnail_comment_lines(""), "");
}

TEST(ThumbnailBlocks, Base64BlockDecodesToTheEncoderOutput) {
    for (const GCodeThumbnailsFormat format : {gtfPNG, gtfQOI, gtfVxPNG}) {
        SCOPED_TRACE(int(format));
        ThumbnailsParams asked;
        ThumbnailData picture = patterned_image(40, 30);
        // The first two values and the 42 passed by blocks show up at the end of the gtfVxPNG
        // header; the other formats leave them out.
        picture.host_values = {3, 9, 0};
        const std::string text = blocks({picture}, format, &asked);
        EXPECT_EQ(asked.plate_id, 7);
        ASSERT_EQ(asked.sizes.size(), 2u);
        EXPECT_EQ(asked.sizes[1], std::make_pair(300.0, 300.0));

        // Encoding the same picture again gives the reference bytes, which relies on the encoder
        // giving equal output for equal input.
        const auto encoded = GCodeThumbnails::encode_thumbnail(picture, format);
        const size_t length = (encoded->size() + 2) / 3 * 4;
        const std::string tag(encoded->block_tag());
        const std::string header =
            format == gtfVxPNG ? "; png begin 40*30 " + std::to_string(length) + " 3 9 42\n"
                               : "; " + tag + " begin 40x30 " + std::to_string(length) + "\n";
        ASSERT_EQ(text.find("; THUMBNAIL_BLOCK_START\n\n;\n" + header), 0u) << text.substr(0, 80);
        std::istringstream lines(text.substr(text.find(header) + header.size()));
        std::string base64, line;
        while (std::getline(lines, line) && line != "; " + tag + " end") {
            // The limit of 80 includes the "; " that the next step cuts off.
            ASSERT_LE(line.size(), 80u);
            base64 += line.substr(2);
        }
        EXPECT_EQ(base64_decode(base64), encoded->data);
        EXPECT_TRUE(text.ends_with("; " + tag + " end\n; THUMBNAIL_BLOCK_END\n\n"));
    }
}

TEST(ThumbnailBlocks, ScreenFormatsCountFilledImages) {
    ThumbnailData unfilled = patterned_image(4, 4);
    // One byte short of 4 * 4 * 4 = 64, so the image no longer counts as filled.
    unfilled.pixels.pop_back();
    const std::string btt = blocks({patterned_image(200, 200)}, gtfBTT_TFT);
    // Width and height as four hex digits each: 200 is 00c8.
    EXPECT_EQ(btt.rfind(";00c800c8\r\n", 0), 0u);
    EXPECT_TRUE(btt.ends_with("; bigtree thumbnail end\r\n\r\n"));
    // An unfilled image before the last leaves the counter behind: no end line.
    EXPECT_EQ(blocks({unfilled, patterned_image(8, 8)}, gtfBTT_TFT).find("bigtree thumbnail end"),
              std::string::npos);

    const std::string colpic =
        blocks({unfilled, patterned_image(8, 8), patterned_image(4, 4)}, gtfColPic);
    // The unfilled image is skipped without taking a turn, so the 8x8 image becomes the one gimage
    // and the 4x4 image the simage.
    EXPECT_EQ(colpic.find("\n\n;gimage:"), 0u);
    EXPECT_NE(colpic.find("\n\n\n\n;simage:"), std::string::npos);
    EXPECT_EQ(colpic.find(";gimage:"), colpic.rfind(";gimage:"));
}

TEST(ThumbnailBlocks, NothingWithoutCallbackOrForOversizedImages) {
    testing_support::ScratchDir scratch;
    const Print print;
    GCodeOutputStream stream(scratch.path("t.gcode"), nullptr);
    write_thumbnail_blocks(nullptr, 0, {{16, 16}}, gtfPNG, stream, print, 0);
    EXPECT_TRUE(stream.close());
    EXPECT_EQ(std::ifstream(scratch.path("t.gcode")).peek(), EOF);

    // Within the fill test but beyond the size cap.
    EXPECT_EQ(blocks({patterned_image(max_thumbnail_side + 1, 1)}, gtfPNG), "");
}

} // namespace
} // namespace Plyvex
