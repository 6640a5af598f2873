// The spiral-mode smoother on square loops: Z climbing with the distance extruded, travels
// and retractions gone, extrusion ramps, smoothing towards the layer below, and the grid
// search that gives the same nearest points as a scan along the path.

#include "engine/gcode/SpiralModeSmoother.hpp"
#include "engine/config/static/PrintConfig.hpp"

#include <gmock/gmock.h>

#include <cmath>

namespace Plyvex {
namespace {

class SpiralSmootherTest : public testing::Test {
protected:
    void set(const std::string& key, const std::string& value) {
        ASSERT_TRUE(config.set_from_text(key, value)) << key;
    }
    // The smoother after a plain layer that leaves the tool at Z 1 above the origin.
    SpiralModeSmoother& smoother() {
        made = std::make_unique<SpiralModeSmoother>(config);
        made->process_layer("G1 Z1\nG1 X0 Y0\n", false);
        return *made;
    }
    std::string spiral(const std::string& text, bool first = false, bool last = false) {
        made->transition = first;
        made->enabled = true;
        return made->process_layer(text, last);
    }

    PrintConfig config;
    std::unique_ptr<SpiralModeSmoother> made;
};

// A 25 mm square loop at the origin, shifted by `dx`, each side extruding 1 mm: relative,
// or absolute from 0.
std::string spiral_square(double dx, bool absolute = false) {
    const auto x = [dx](double v) { return std::to_string(v + dx); };
    const auto e = [absolute](int side) { return absolute ? std::to_string(side) : "1"; };
    return "G1 X" + x(25) + " Y0 E" + e(1) + "\nG1 X" + x(25) + " Y25 E" + e(2) + "\nG1 X" + x(0) +
           " Y25 E" + e(3) + "\nG1 X" + x(0) + " Y0 E" + e(4) + "\n";
}

TEST_F(SpiralSmootherTest, ZClimbsWithTheDistanceExtruded) {
    set("use_relative_e_distances", "1");
    smoother();
    // The layer change, a retraction, a travel and the unretraction around the loop.
    const std::string out =
        spiral("G1 Z1.2 F600\nG1 E-.8\nG1 X5 Y5\nG1 E.8\nG1 X0 Y0\n" + spiral_square(0));
    EXPECT_EQ(out, "G1 Z1.000 F600\n"
                   "G1 Z1.050 X25.000000 Y0 E1\nG1 Z1.100 X25.000000 Y25 E1\n"
                   "G1 Z1.150 X0.000000 Y25 E1\nG1 Z1.200 X0.000000 Y0 E1\n");
}

TEST_F(SpiralSmootherTest, OtherLayersPassByteForByte) {
    smoother();
    for (const char* text :
         {"G1 Z1.4\nG1 X5 Y5\nG1 E-.8\n", "M106 S255\n; a comment\r\n", "G1 X1 E1\nG1 X2 E2", ""}) {
        made->enabled = false;
        EXPECT_EQ(made->process_layer(text, true), text);
    }
}

TEST_F(SpiralSmootherTest, ExtrusionRampsOnlyWithRelativeE) {
    set("use_relative_e_distances", "1");
    smoother();
    // First spiral layer: from nothing to the full extrusion.
    EXPECT_EQ(spiral("G1 Z1.2\n" + spiral_square(0), true),
              "G1 Z1.000\nG1 Z1.050 X25.000000 Y0 E0.25000\nG1 Z1.100 X25.000000 Y25 E0.50000\n"
              "G1 Z1.150 X0.000000 Y25 E0.75000\nG1 Z1.200 X0.000000 Y0 E1.00000\n");
    // Last layer: the loop again at its top, the extrusion falling to nothing. The ramp
    // repeats what the loop printed, not the layer change before it: its tags and custom
    // G-code would count and run twice.
    const std::string last =
        spiral(";LAYER_CHANGE\n;Z:1.4\nM117 layer\nG1 Z1.4\n;TYPE:Outer wall\n" + spiral_square(0) +
                   ";WIDTH:0.4\n",
               false, true);
    EXPECT_THAT(last, testing::EndsWith(";WIDTH:0.4\n"
                                        "G1 X25.000000 Y0 E0.75000\nG1 X25.000000 Y25 E0.50000\n"
                                        "G1 X0.000000 Y25 E0.25000\nG1 X0.000000 Y0 E0.00000\n"
                                        ";WIDTH:0.4\n"));
    for (const char* once : {";LAYER_CHANGE\n", ";Z:1.4\n", "M117 layer\n", ";TYPE:Outer wall\n"})
        EXPECT_EQ(last.find(once), last.rfind(once)) << once;

    set("use_relative_e_distances", "0");
    smoother();
    const std::string absolute = spiral("G1 Z1.2\n" + spiral_square(0, true), true, true);
    EXPECT_EQ(absolute, "G1 Z1.000\nG1 Z1.050 X25.000000 Y0 E1\nG1 Z1.100 X25.000000 Y25 E2\n"
                        "G1 Z1.150 X0.000000 Y25 E3\nG1 Z1.200 X0.000000 Y0 E4\n");
}

TEST_F(SpiralSmootherTest, SmoothingPullsTowardsTheLayerBelowWithinTheLimit) {
    set("use_relative_e_distances", "1");
    set("spiral_mode_smooth", "1");
    smoother();
    made->set_max_xy_smoothing(0.5);
    // The first spiral layer has nothing to be pulled to.
    EXPECT_EQ(spiral("G1 Z1.2\n" + spiral_square(0)),
              "G1 Z1.000\nG1 Z1.050 X25.000000 Y0 E1\nG1 Z1.100 X25.000000 Y25 E1\n"
              "G1 Z1.150 X0.000000 Y25 E1\nG1 Z1.200 X0.000000 Y0 E1\n");
    // 0.2 mm to the right: a quarter along, the first point moves a quarter of the way from
    // the layer below to its own place; its E follows the shorter move (25.05 of 25.2 mm).
    const std::string pulled = spiral("G1 Z1.4\n" + spiral_square(0.2));
    EXPECT_THAT(pulled, testing::StartsWith("G1 Z1.200\nG1 Z1.250 X25.050 Y0.000 E0.99406\n"));
    // 1 mm away is beyond the limit: not pulled.
    const std::string far = spiral("G1 Z1.6\n" + spiral_square(1.2));
    EXPECT_THAT(far, testing::StartsWith("G1 Z1.400\nG1 Z1.451 X26.200000 Y0 E1\n"));
}

TEST_F(SpiralSmootherTest, ALayerWithoutAZMoveStaysAtItsHeight) {
    set("use_relative_e_distances", "1");
    smoother();
    EXPECT_EQ(spiral("G1 X10 Y0 E1\n"), "G1 Z1.000 X10 Y0 E1\n");
}

TEST(NearPathIndex, FindsWhatAScanAlongThePathFinds) {
    EXPECT_FALSE(nearest_point_on_path(Vec2f(0, 0), {}).found);
    EXPECT_FALSE(nearest_point_on_path(Vec2f(0, 0), {Vec2f(1, 1)}).found);
    // Equally near to both segments: the first one's point.
    const std::vector<Vec2f> corner = {Vec2f(0, 1), Vec2f(0, 0), Vec2f(1, 0)};
    const PathNearestPoint tie = nearest_point_on_path(Vec2f(1, 1), corner);
    EXPECT_TRUE(tie.found);
    EXPECT_EQ(tie.point, Vec2f(0, 1));

    // A wavy ring of 2000 points; queries around it at many distances.
    std::vector<Vec2f> ring;
    for (int i = 0; i <= 2000; ++i) {
        const double a = 2 * 3.141592653589793 * i / 2000;
        const double r = 40 + 0.3 * std::sin(37 * a);
        ring.emplace_back(float(100 + r * std::cos(a)), float(100 + r * std::sin(a)));
    }
    const NearPathIndex index(ring, 0.8f);
    size_t near = 0;
    for (int i = 0; i < 1500; ++i) {
        const double a = 2 * 3.141592653589793 * i / 1500;
        const double r = 38.5 + 3.0 * (i % 97) / 97.0;
        const Vec2f p(float(100 + r * std::cos(a)), float(100 + r * std::sin(a)));
        const PathNearestPoint scan = nearest_point_on_path(p, ring);
        const PathNearestPoint grid = index.nearest(p);
        ASSERT_EQ(grid.found, scan.distance < 0.8) << i;
        if (grid.found) {
            ++near;
            ASSERT_EQ(grid.point, scan.point) << i;
            ASSERT_EQ(grid.distance, scan.distance) << i;
        }
    }
    EXPECT_GT(near, 200u);
    EXPECT_FALSE(NearPathIndex(ring, 0).nearest(ring[10]).found);
}

} // namespace
} // namespace Plyvex
