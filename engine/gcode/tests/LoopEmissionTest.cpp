#include "engine/gcode/tests/ExtrusionFixture.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"

#include <gmock/gmock.h>

namespace Plyvex::extrusion_test {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

class LoopEmissionTest : public ExtrusionComposerTest {
protected:
    void SetUp() override {
        ExtrusionComposerTest::SetUp();
        composer.config.outer_wall_speed.value = 120;
        composer.config.inner_wall_speed.value = 100;
    }
    // A counter-clockwise square of `side` mm from (x, y), one path; loop role 1 is a hole.
    static ExtrusionLoop square(double x, double y, double side,
                                ExtrusionRole role = ExtrusionRole::OuterWall,
                                uint8_t loop_role = 0) {
        ExtrusionPaths paths;
        paths.push_back(path(
            role, {mm(x, y), mm(x + side, y), mm(x + side, y + side), mm(x, y + side), mm(x, y)}));
        return ExtrusionLoop(std::move(paths), loop_role);
    }
};

TEST_F(LoopEmissionTest, SeamGapClipsTheEndUnlessSloped) {
    start();
    // 10 % of the 0.4 mm nozzle stays open before the start.
    std::string text = loop_text(square(0, 0, 20), "skirt", 30);
    EXPECT_THAT(text, HasSubstr("G1 X0 Y.04 E.82984 ; skirt\n"));
    EXPECT_EQ(composer.last_pos, mm(0, 0.04));

    composer.loop_clipping_enabled = false;
    composer.last_pos = Point(0, 0);
    text = loop_text(square(0, 0, 20), "skirt", 30);
    EXPECT_THAT(text, HasSubstr("G1 X0 Y0 E.8315 ; skirt\n"));

    // A loop shorter than its gap writes nothing at all.
    composer.loop_clipping_enabled = true;
    EXPECT_EQ(loop_text(square(0, 0, 0.005), "skirt", 30), "");

    // The loop starts at its point nearest to where the tool stands.
    composer.last_pos = mm(21, 19);
    text = loop_text(square(0, 0, 20), "skirt", 30);
    EXPECT_THAT(text, HasSubstr("G1 X20 Y19 F6000\n"));
}

TEST_F(LoopEmissionTest, ScarfSeamOnLaterLayersOnly) {
    composer.config.seam_slope_type.value = sstExternal;
    composer.config.seam_slope_min_length.value = 5;
    composer.config.seam_slope_steps.value = 5;
    composer.config.seam_slope_start_height.value = 0;
    composer.config.seam_slope_start_height.percent = false;
    composer.config.scarf_joint_flow_ratio.value = 1;
    composer.config.seam_slope_conditional.value = false;
    composer.config.seam_slope_inner_walls.value = false;
    composer.config.seam_slope_entire_loop.value = false;
    composer.config.wipe_distance.values = {0};
    const auto z_moves = [](const std::string& text) {
        size_t n = 0;
        for (const std::string& line : lines_starting(text, "G1 X"))
            n += line.find(" Z") != std::string::npos && line.find(" E") != std::string::npos;
        return n;
    };
    start();

    on_layer(0, 0.4, 0.2);
    EXPECT_EQ(z_moves(loop_text(square(0, 0, 20), "perimeter")), 0u);

    on_layer(1, 0.4, 0.2);
    composer.last_pos = Point(0, 0);
    const std::string sloped = loop_text(square(0, 0, 20), "perimeter");
    // The rise in five steps from the layer below; the pass over the rise at full height
    // stops short of the seam by the gap.
    EXPECT_GE(z_moves(sloped), 5u);
    // The climb to the slope's start is held to the machine's 12 mm/s in Z.
    EXPECT_THAT(sloped, HasSubstr("Z.2 F734.259 ; move to first perimeter point travel_to_xyz\n"));
    EXPECT_NEAR(composer.last_pos.x, 4.96e6, 2);
    EXPECT_EQ(composer.last_pos.y, 0);

    // "external" leaves holes and inner walls plain.
    composer.last_pos = Point(0, 0);
    EXPECT_EQ(z_moves(loop_text(square(0, 0, 20, ExtrusionRole::OuterWall, 1), "perimeter")), 0u);
    composer.last_pos = Point(0, 0);
    EXPECT_EQ(z_moves(loop_text(square(0, 0, 20, ExtrusionRole::InnerWall), "perimeter")), 0u);
    // A zero step count divides the slope into nothing; the loop is still written.
    composer.config.seam_slope_steps.value = 0;
    composer.last_pos = Point(0, 0);
    EXPECT_GE(z_moves(loop_text(square(0, 0, 20), "perimeter")), 1u);
}

TEST_F(LoopEmissionTest, SmallLoopsSlowDown) {
    composer.config.small_perimeter_threshold.value = 5;
    composer.config.small_perimeter_speed.value = 0;
    composer.cooling_markers_enabled = false;
    start();
    const auto feedrates = [&](ExtrusionLoop loop, double speed) {
        composer.last_pos = Point(0, 0);
        return lines_starting(loop_text(std::move(loop), "perimeter", speed), "G1 F");
    };
    // 20 mm around is within 2 pi x 5 mm: half the outer wall speed.
    EXPECT_EQ(feedrates(square(0, 0, 5), -1), std::vector<std::string>{"G1 F3600"});
    composer.config.small_perimeter_speed.value = 25;
    composer.config.small_perimeter_speed.percent = true;
    EXPECT_EQ(feedrates(square(0, 0, 5, ExtrusionRole::InnerWall), -1),
              std::vector<std::string>{"G1 F1800"});
    // An overhanging wall keeps its own speed; so does a loop the caller gives a speed.
    ExtrusionLoop overhang = square(0, 0, 5);
    overhang.paths.front().overhang_degree = 2;
    EXPECT_EQ(feedrates(overhang, -1), std::vector<std::string>{"G1 F7200"});
    EXPECT_EQ(feedrates(square(0, 0, 5), 33), std::vector<std::string>{"G1 F1980"});
    EXPECT_EQ(feedrates(square(0, 0, 50), -1), std::vector<std::string>{"G1 F7200"});
}

TEST_F(LoopEmissionTest, MovesInwardsAroundTheOuterWall) {
    composer.config.wipe_before_external_loop.value = true;
    composer.config.wipe_on_loops.value = true;
    composer.config.wall_loops.value = 2;
    start();
    on_layer(2, 0.4, 0.2);
    const ExtrusionLoop outer = square(0, 0, 20);
    const ExtrusionLoop inner = square(0.45, 0.45, 19.1, ExtrusionRole::InnerWall);

    RegionToolpaths single;
    single.perimeters = {&outer};
    std::string text = loop_text(outer, "perimeter", -1, single);
    EXPECT_THAT(text, Not(HasSubstr("move inwards before retraction/seam")));
    // After the wall, a move without E a fifth of a nozzle along the first segment,
    // turned inwards.
    EXPECT_THAT(text, EndsWith(";_EXTRUDE_END\nG1 X.077 Y.021 ; move inwards before travel\n"));

    RegionToolpaths two;
    two.perimeters = {&outer, &inner};
    composer.last_pos = Point(0, 0);
    text = loop_text(outer, "perimeter", -1, two);
    EXPECT_THAT(text, HasSubstr("G1 X.2 Y.346 F6000\n"));
    EXPECT_THAT(text, HasSubstr("G1 X0 Y0 ; move inwards before retraction/seam\n"));

    // One wall loop: no move after it.
    composer.config.wall_loops.value = 1;
    composer.last_pos = Point(0, 0);
    EXPECT_THAT(loop_text(outer, "perimeter", -1, single),
                Not(HasSubstr("move inwards before travel")));
}

TEST_F(LoopEmissionTest, WipePathRunsForwardAlongTheLoop) {
    start();
    composer.wipe.enabled = true;
    composer.loop_clipping_enabled = false;
    loop_text(square(0, 0, 20), "skirt", 30);
    EXPECT_EQ(composer.wipe.path.points,
              (Points{mm(0, 0), mm(20, 0), mm(20, 20), mm(0, 20), mm(0, 0)}));
}

} // namespace
} // namespace Plyvex::extrusion_test
