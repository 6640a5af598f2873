/*
 * Compares the exact G-code TowerGCodeWriter produces for short move sequences, and the state it
 * tracks beside the text. The fixture installs the plain tags and sets the filaments'
 * cross-section before a test builds its writer; a move test then calls set_start, makes its moves
 * and reads the text through body(). Words that repeat are left out, so an expected string depends
 * on the whole sequence before it, not on one call.
 */
#include "engine/multimaterial/TowerGCodeWriter.hpp"
#include "engine/multimaterial/tests/TowerTestTags.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// The header is written while a writer is constructed, so the tags must be installed before that;
// destroying the member clears the source again.
struct TowerWriterLines : ::testing::Test {
    TowerTagsInstalled tags;
    std::vector<TowerFilamentParams> filaments{2};

    TowerWriterLines() {
        for (TowerFilamentParams& f : filaments)
            f.cross_section = float(1.75 * 1.75 * 0.7853981633974483);
    }
    // The text written after the three header lines.
    static std::string body(const TowerGCodeWriter& w) {
        const std::string& t = w.text();
        size_t at = 0;
        // Adding 1 steps past the newline just found, so after three passes the offset stands at
        // the first move.
        for (int i = 0; i < 3; ++i)
            at = t.find('\n', at) + 1;
        return t.substr(at);
    }
};

TEST_F(TowerWriterLines, HeaderReadsTheTagsAtWriteTime) {
    TowerGCodeWriter plain(0.2f, 0.5f, filaments);
    EXPECT_EQ(plain.text(), ";HEIGHT:0.200000\n;TYPE:Prime tower\n;WIDTH:0.500000\n");
    set_tower_tag_source(&tower_test_spaced_tag);
    // The last argument goes with trimmed numbers, 0.2 instead of 0.200000; the tag wording comes
    // from the source set just before.
    TowerGCodeWriter spaced(0.2f, 0.5f, filaments, true);
    EXPECT_EQ(spaced.text(), "; LAYER_HEIGHT: 0.2\n; FEATURE: Prime tower\n; LINE_WIDTH: 0.5\n");
    set_tower_tag_source(nullptr);
    // With no source installed the constructor throws rather than writing a header without tags.
    EXPECT_THROW(TowerGCodeWriter(0.2f, 0.5f, filaments), RuntimeError);
}

TEST_F(TowerWriterLines, MovesWriteOnlyTheWordsThatChange) {
    TowerGCodeWriter w(0.2f, 0.5f, filaments);
    w.set_start(Vec2f(1.f, 1.f), 40.f, 20.f, 0.f).set_flow(0.05f);
    w.travel(1.f, 1.f, 0.f);       // nothing
    w.travel(1.f, 1.f, 2400.f);    // F only
    w.travel(1.00005f, 1.f, 0.f);  // bare G1
    w.extrude(11.f, 1.f, 2399.5f); // halves round up
    w.travel(11.f, 4.25f, 7200.f);
    w.set_feedrate(7200.f).set_feedrate(3000.f);
    // The bare G1 comes from a move of 0.00005 mm, which is lost in the three printed decimals.
    // About 10 mm at a flow of 0.05 gives E0.5000. F2400 appears a second time because 2399.5
    // differs from the stored 2400, although both print alike.
    EXPECT_EQ(body(w), "G1 F2400\nG1\nG1 X11.000 E0.5000 F2400\nG1 Y4.250 F7200\nG1 F3000\n");
    EXPECT_NEAR(w.take_used_length(), 0.5f, 1e-5);
    // Taking the length also resets it.
    EXPECT_FLOAT_EQ(w.take_used_length(), 0.f);
    ASSERT_EQ(w.extrusions().size(), 2u);
    // One extrusion leaves two entries: the first has width 0 and marks where the line begins, the
    // second carries the width, here 0.5 * 2.405 / 2 + 0.043, about 0.644 mm.
    EXPECT_EQ(w.extrusions()[0].width, 0.f);
    EXPECT_NEAR(w.extrusions()[1].width,
                0.5f * filaments[0].cross_section / (10.f * 0.2f) + 0.2f * 0.21460183f, 1e-6);
}

TEST_F(TowerWriterLines, FeedrateIsCappedByTheFilamentSpeed) {
    filaments[0].max_feed_e = 1.f; // mm/s of filament
    TowerGCodeWriter w(0.2f, 0.5f, filaments);
    w.set_start(Vec2f(0.f, 0.f), 40.f, 20.f, 0.f).set_flow(0.1f);
    // 10 mm at 6000 mm/min feeds 1 mm in 0.1 s: 10 mm/s, ten times the limit.
    w.extrude(10.f, 0.f, 6000.f);
    EXPECT_EQ(body(w), "G1 X10.000 E1.0000 F600\n");
    EXPECT_FLOAT_EQ(w.feedrate(), 600.f);
    // The time follows the capped feedrate: 10 mm at 600 mm/min, or 10 mm/s, takes 1 s.
    EXPECT_FLOAT_EQ(w.elapsed_time(), 1.f);
}

TEST_F(TowerWriterLines, DiscardingTheTextKeepsEverythingElse) {
    filaments[0].max_feed_e = 1.f;
    const auto draw = [](TowerGCodeWriter& w) {
        w.set_start(Vec2f(1.f, 2.f), 40.f, 20.f, 180.f).set_flow(0.05f);
        w.extrude(10.f, 2.f, 6000.f).travel(10.f, 5.f, 7200.f).feed_e(-2.f, 2400.f);
        w.set_feedrate(3000.f).rectangle(TowerBox(Vec2f(2.f, 3.f), 8.f, 4.f), 1800.f);
    };
    TowerGCodeWriter written(0.2f, 0.5f, filaments);
    TowerGCodeWriter measured(0.2f, 0.5f, filaments);
    measured.set_discard_text(true);
    draw(written);
    draw(measured);
    EXPECT_NE(body(written), "");
    EXPECT_EQ(measured.text(), "");
    // Exact equality is intended: both writers run the same float arithmetic, so any difference
    // means that discarding text changed a calculation.
    EXPECT_EQ(measured.position(), written.position());
    EXPECT_EQ(measured.feedrate(), written.feedrate());
    EXPECT_EQ(measured.elapsed_time(), written.elapsed_time());
    EXPECT_EQ(measured.take_used_length(), written.take_used_length());
    ASSERT_EQ(measured.extrusions().size(), written.extrusions().size());
    for (size_t i = 0; i < written.extrusions().size(); ++i) {
        const BlockExtrusion& a = measured.extrusions()[i];
        const BlockExtrusion& b = written.extrusions()[i];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.width == b.width && a.tool == b.tool) << i;
    }
}

TEST_F(TowerWriterLines, MovesBeforeAnyFeedrateAddNoTime) {
    TowerGCodeWriter w(0.2f, 0.5f, filaments);
    w.set_start(Vec2f(0.f, 0.f), 40.f, 20.f, 0.f);
    // The feedrate is still zero here, so it must neither print as F0 nor divide the distance.
    w.travel(10.f, 0.f, 0.f);
    EXPECT_EQ(w.elapsed_time(), 0.f);
    EXPECT_EQ(body(w), "G1 X10.000\n");
}

TEST_F(TowerWriterLines, RectangleStartsAtTheNearestCornerCounterClockwise) {
    TowerGCodeWriter w(0.2f, 0.5f, filaments);
    w.set_start(Vec2f(9.f, 9.f), 40.f, 20.f, 0.f).set_flow(0.f);
    // The approach to the corner is split into an X and a Y move, and F1200 appears once, on the
    // first drawn side. Flow 0 keeps E out of the lines.
    w.rectangle(TowerBox(Vec2f(0.f, 0.f), 10.f, 5.f), 1200.f);
    // Nearest is the upper-right corner; round to upper-left, lower-left, lower-right.
    EXPECT_EQ(body(w), "G1 X10.000\nG1 Y5.000\nG1 X0.000 F1200\nG1 Y0.000\nG1 X10.000\n"
                       "G1 Y5.000\n");
}

TEST_F(TowerWriterLines, DepthOffsetAndRotationTransformPoints) {
    TowerGCodeWriter w(0.2f, 0.5f, filaments);
    w.set_depth_offset(2.f);
    w.set_start(Vec2f(0.f, 0.f), 10.f, 4.f, 180.f);
    // Half a turn about (5, 2) after the shift: (0, 2) -> (10, 2).
    const Vec2f p = w.transformed(Vec2f(0.f, 0.f));
    EXPECT_NEAR(p.x(), 10.f, 1e-5);
    EXPECT_NEAR(p.y(), 2.f, 1e-5);
    // The point on the bed stays put while its local y changes: 0 + 2 equals -1 + 3.
    w.set_depth_offset(3.f);
    EXPECT_FLOAT_EQ(w.position().y(), -1.f);
}

TEST_F(TowerWriterLines, DroppedBareMovesAndFilamentFeeds) {
    TowerGCodeWriter w(0.2f, 0.5f, filaments);
    w.set_start(Vec2f(0.f, 0.f), 40.f, 20.f, 0.f).set_drop_bare_moves(true);
    w.travel(0.00001f, 0.f, 0.f);
    w.feed_e(0.f, 0.f);
    // Both feeds write their E word because E is relative, but the unchanged F4200 is written
    // once.
    w.feed_e(-15.f, 4200.f).feed_e(-15.f, 4200.f);
    EXPECT_EQ(body(w), "G1 E-15.0000 F4200\nG1 E-15.0000\n");
}

} // namespace
} // namespace Plyvex
