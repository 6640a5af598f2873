/*
 * Draws small pictures with SvgWriter into per-process temporary files, then reads the bytes back
 * and looks for exact text. Each writer sits in its own block because its destructor has to finish
 * the file before it is read. The files are removed at the end of the test.
 */
#include "facetweave/SvgWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempPath.h"
#include "testing/FileBytes.hpp"

using facetweave::SvgColor;
using facetweave::SvgColorName;
using facetweave::SvgWriter;

namespace {

using testing_support::file_bytes;

using facetweave::honeycomb_test::tempPath;

// Box with corners (0, 0) and (w, h), grown from an empty one by including both.
facetweave::AABB box(ClipperLib::cInt w, ClipperLib::cInt h) {
    facetweave::AABB b;
    b.include({0, 0});
    b.include({w, h});
    return b;
}

} // namespace

TEST(SvgWriter, HeadAndTailFollowTheFileKind) {
    const std::string html = tempPath("a.html");
    const std::string svg = tempPath("a.svg");
    { SvgWriter w(html, box(10, 20), 2.0, SvgColor(10, 20, 30)); }
    { SvgWriter w(svg, box(10, 20), 2.0); }
    const std::string h = file_bytes(html);
    const std::string s = file_bytes(svg);
    EXPECT_EQ(h.rfind("<!DOCTYPE html><html><body>\n<svg \n", 0), 0u);
    // Both tails compared in this test are 14 characters long.
    EXPECT_EQ(h.substr(h.size() - 14), "</body></html>");
    EXPECT_NE(h.find("<rect width=\"100%\" height=\"100%\" fill=\"rgb(10,20,30)\"/>\n"),
              std::string::npos);
    // The scale of 2 turns the 10 by 20 box into 20 by 40.
    EXPECT_NE(h.find("   height=\"40.000000\"\n   width=\"20.000000\"\n"), std::string::npos);
    EXPECT_EQ(s.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n", 0), 0u);
    // No background colour was passed for this file, so no rectangle may appear.
    EXPECT_EQ(s.find("<rect"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 14), "  </g>\n</svg>\n");
    std::filesystem::remove(html);
    std::filesystem::remove(svg);
}

TEST(SvgWriter, PolygonsAreClosedAndRainbowColoursRunByPosition) {
    const std::string path = tempPath("b.svg");
    {
        SvgWriter w(path, box(100, 100), 1.0);
        // A single point is closed onto itself and gives one line of zero length.
        w.writePolygon(facetweave::ConstPolygonRef(ClipperLib::Path{{5, 6}}), SvgColorName::Blue,
                       1.0f);
        w.writePolygon(
            facetweave::ConstPolygonRef(ClipperLib::Path{{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
            SvgColorName::Rainbow, 2.0f);
        w.writePoint({3, 4}, true, 2, SvgColorName::Red);
    }
    const std::string s = file_bytes(path);
    EXPECT_NE(s.find("<line x1=\"5.000000\" y1=\"6.000000\" x2=\"5.000000\" y2=\"6.000000\" "
                     "style=\"stroke:blue;stroke-width:1.000000\" />\n"),
              std::string::npos);
    // Red follows the position along the four segments: 255 * k / 4 cut to a whole number gives 0,
    // 63, 127 and 191.
    const std::size_t first = s.find("rgb(0,0,0)");
    const std::size_t second = s.find("rgb(63,191,192)");
    const std::size_t third = s.find("rgb(127,128,127)");
    const std::size_t fourth = s.find("rgb(191,63,64)");
    // Only the last colour needs this check. npos is the largest size_t, so a missing earlier
    // colour fails its own comparison below, while a missing fourth would pass.
    ASSERT_NE(fourth, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, fourth);
    // The first segment closes the outline: from the last point to the first.
    EXPECT_NE(s.find("<line x1=\"0.000000\" y1=\"10.000000\" x2=\"0.000000\" y2=\"0.000000\" "
                     "style=\"stroke:rgb(0,0,0)"),
              std::string::npos);
    // The true argument of writePoint asks for the coordinates as text beside the point.
    EXPECT_NE(s.find(">3,4</text>"), std::string::npos);
    std::filesystem::remove(path);
}

TEST(SvgWriter, UnopenableFileWritesNothingAndReportsClosed) {
    // The folder does not exist, so opening fails; the constructor must not throw, and the
    // destructor must cope as well.
    SvgWriter w("/nonexistent-dir/x.svg", box(1, 1), 1.0);
    EXPECT_FALSE(w.isOpen());
    w.writeLine({0, 0}, {1, 1}, SvgColorName::Red, 1.0f); // must not crash
}
