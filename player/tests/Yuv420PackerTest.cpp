// Decoded pictures are packed into contiguous planar 4:2:0 with the right colours.
#include "lensfeed/Yuv420Packer.hpp"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>

namespace {

// av_frame_free takes the address of a pointer and nulls it; here that is the deleter's own copy,
// so the unique_ptr's value is not touched.
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using PackerFrame = std::unique_ptr<AVFrame, FrameFree>;

// Format and size must be set before av_frame_get_buffer, which derives the planes from them.
// Alignment 0 lets the library choose, so linesize may exceed the width. The samples are not
// initialised: the caller fills them.
PackerFrame packer_frame(AVPixelFormat format, int width, int height) {
    PackerFrame frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    return frame;
}

TEST(Yuv420Packing, OddWidthRowsAndChromaPlacement) {
    // 5 × 3: luma rows of 5, chroma rows of 5 / 2 = 2 bytes at (5 × j) / 2, one chroma row.
    const int width = 5, height = 3, stride = 8;
    // The stride of 8 leaves 3 bytes of padding after each luma row of 5. Counting values make a
    // byte show where it came from: row r, column x of luma holds 8r + x, so the second packed row
    // must begin with 8, not 5.
    std::vector<uint8_t> y(stride * height), u(stride * 2), v(stride * 2);
    std::iota(y.begin(), y.end(), 0);
    std::iota(u.begin(), u.end(), 100);
    std::iota(v.begin(), v.end(), 200);
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    const int strides[3] = {stride, stride, stride};
    // Starts smaller than the picture, so the packer has to enlarge a buffer that is already in
    // use.
    std::vector<uint8_t> packed(4, 0xEE);
    const std::size_t size = Plyvex::pack_yuv420(planes, strides, width, height, packed);
    ASSERT_EQ(size, 22u); // (3 × 15) / 2
    ASSERT_GE(packed.size(), size) << "the buffer grows to the picture";
    const std::vector<uint8_t> expected_luma = {0,  1,  2,  3,  4,  8,  9, 10,
                                                11, 12, 16, 17, 18, 19, 20};
    EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.begin() + 15), expected_luma);
    // U begins right after the 15 luma bytes and has 2 samples. V begins at 15 + 15 / 4 = 18, so
    // byte 17 holds no sample and is left unchecked.
    EXPECT_EQ(packed[15], 100);
    EXPECT_EQ(packed[16], 101);
    EXPECT_EQ(packed[15 + 3], 200) << "V starts after A + A / 4";
    EXPECT_EQ(packed[15 + 3 + 1], 201);
}

TEST(Yuv420Packing, BufferGrowsWhenThePictureDoes) {
    std::vector<uint8_t> packed;
    // One buffer serves a small, a large and again a small picture: 24, 3072 and 24 bytes. It may
    // stay larger than the last one needs, so the returned size, not packed.size(), tells how much
    // is valid.
    for (const auto& [w, h] : {std::pair{4, 4}, std::pair{64, 32}, std::pair{8, 2}}) {
        // One plane stands in for all three: chroma reads w / 2 bytes per row over h / 2 rows,
        // well inside its w × h bytes.
        std::vector<uint8_t> plane(std::size_t(w * h), 7);
        const uint8_t* planes[3] = {plane.data(), plane.data(), plane.data()};
        const int strides[3] = {w, w / 2, w / 2};
        const std::size_t size = Plyvex::pack_yuv420(planes, strides, w, h, packed);
        EXPECT_EQ(size, std::size_t(3 * w * h / 2)) << w << "x" << h;
        EXPECT_GE(packed.size(), size);
    }
}

// A uniform picture of one colour in several source formats packs to the same 4:2:0
// video-range values: full-range 4:2:2 and 10-bit go through the scaler.
TEST(Yuv420Packing, NonPlanar420FormatsKeepTheirColours) {
    struct Case {
        const char* name;
        AVPixelFormat format;
        int y, u, v; // samples written (full range for J formats, 10-bit for P10)
        double y_out, u_out, v_out;
    };
    // Pure red: full range (76, 85, 255) is video range (81, 90, 240).
    const Case cases[] = {
        {"yuv420p", AV_PIX_FMT_YUV420P, 81, 90, 240, 81, 90, 240},
        {"yuvj422p", AV_PIX_FMT_YUVJ422P, 76, 85, 255, 81, 90, 240},
        {"yuv422p", AV_PIX_FMT_YUV422P, 81, 90, 240, 81, 90, 240},
        {"yuv444p", AV_PIX_FMT_YUV444P, 81, 90, 240, 81, 90, 240},
        {"yuv420p10le", AV_PIX_FMT_YUV420P10LE, 81 * 4, 90 * 4, 240 * 4, 81, 90, 240},
    };
    for (const auto& c : cases) {
        const int width = 32, height = 16;
        auto frame = packer_frame(c.format, width, height);
        // linesize counts bytes, and a 10-bit sample takes two, so the loop below halves it to get
        // samples per row. Padding is filled too.
        const bool wide = c.format == AV_PIX_FMT_YUV420P10LE;
        const int values[3] = {c.y, c.u, c.v};
        for (int p = 0; p < 3; ++p)
            for (int row = 0; row < height; ++row)
                for (int x = 0; x < frame->linesize[p] / (wide ? 2 : 1); ++x) {
                    uint8_t* line = frame->data[p] + row * frame->linesize[p];
                    // In the 4:2:0 formats the chroma planes have 8 rows for a height of 16, and
                    // writing rows 8 to 15 would run past them. The 4:2:2 and 4:4:4 planes have
                    // all 16. The break leaves the column loop, so the remaining rows do nothing.
                    if (p > 0 && row >= height / 2 && (c.format == AV_PIX_FMT_YUV420P || wide))
                        break;
                    // A 10-bit value such as 81 × 4 = 324 does not fit in a byte.
                    if (wide)
                        reinterpret_cast<uint16_t*>(line)[x] = uint16_t(values[p]);
                    else
                        line[x] = uint8_t(values[p]);
                }
        Plyvex::Yuv420Packer packer;
        const std::size_t size = packer.pack(*frame);
        ASSERT_EQ(size, std::size_t(3 * width * height / 2)) << c.name;
        const auto& bytes = packer.bytes();
        const std::size_t area = width * height;
        // One sample from the middle of each packed plane: with an area of 512 these are bytes 256
        // for Y, 576 for U and 704 for V. The tolerance of 2 leaves room for rounding in the
        // conversion.
        EXPECT_NEAR(bytes[area / 2], c.y_out, 2.0) << c.name;
        EXPECT_NEAR(bytes[area + area / 8], c.u_out, 2.0) << c.name;
        EXPECT_NEAR(bytes[area + area / 4 + area / 8], c.v_out, 2.0) << c.name;
    }
}

// 4:2:2 has a chroma row per picture row: the bottom half's colour must land in the
// bottom half of the packed chroma, not the top half's rows read twice.
TEST(Yuv420Packing, Planar422ChromaRowsAreHalvedNotCut) {
    const int width = 16, height = 16;
    auto frame = packer_frame(AV_PIX_FMT_YUV422P, width, height);
    for (int p = 0; p < 3; ++p)
        for (int row = 0; row < height; ++row) {
            const bool bottom = row >= height / 2;
            // Just U changes, 60 in the top half and 200 in the bottom; Y and V stay at 128.
            const uint8_t value = p == 0 ? 128 : (p == 1 ? (bottom ? 200 : 60) : 128);
            std::memset(frame->data[p] + row * frame->linesize[p], value,
                        std::size_t(frame->linesize[p]));
        }
    Plyvex::Yuv420Packer packer;
    ASSERT_EQ(packer.pack(*frame), std::size_t(3 * width * height / 2));
    const std::size_t area = width * height;
    const auto& bytes = packer.bytes();
    // The packed U plane is bytes 256 to 319. Its 8 rows must stand for 16 source rows: copying
    // just the first 8 would leave 60 at byte 319 as well.
    EXPECT_NEAR(bytes[area + 0], 60, 2) << "first U row";
    EXPECT_NEAR(bytes[area + area / 4 - 1], 200, 2) << "last U row";
}

} // namespace
