// Removing small overhangs: overhangs of neighbouring layers that touch form
// one group, and only groups too narrow to need support are emptied.

#include "engine/support/layered/OverhangDetection.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex::support_test {
namespace {

constexpr double line_width = 0.42 * double(mm);

struct SmallOverhangScene {
    SupportStack stack;
    std::vector<ExPolygons> overhangs;

    explicit SmallOverhangScene(size_t layers) : overhangs(layers) {
        stack.build_layers(std::vector<ExPolygons>(layers, {rect(-20, -20, 20, 20)}));
    }
    void run() { remove_small_overhangs(*stack.object, 1, line_width, overhangs); }
    bool kept(size_t layer, size_t k) const { return !overhangs[layer][k].contour.points.empty(); }
};

TEST(SmallOverhangs, NarrowGroupsAloneAreEmptied) {
    SmallOverhangScene scene(5);
    // A wide square held over two layers; a thin strip apart from it on
    // layer 2; on layer 3 a thin strip that touches the square only through
    // its copies on layers 1 and 2, so it joins the square's group.
    scene.overhangs[1] = {rect(0, 0, 5, 5)};
    scene.overhangs[2] = {rect(0, 0, 5, 5), rect(10, 0, 10.3, 5)};
    scene.overhangs[3] = {rect(5.5, 0, 5.8, 5)};
    // A thin strip standing alone over two layers, and another in layer 0,
    // below the first layer looked at.
    scene.overhangs[4] = {rect(-10, -10, -9.7, 0)};
    scene.overhangs[0] = {rect(-10, -10, -9.7, 0)};
    scene.run();
    EXPECT_TRUE(scene.kept(1, 0));
    EXPECT_TRUE(scene.kept(2, 0));
    EXPECT_FALSE(scene.kept(2, 1));
    EXPECT_TRUE(scene.kept(3, 0));
    EXPECT_FALSE(scene.kept(4, 0));
    EXPECT_TRUE(scene.kept(0, 0));
}

TEST(SmallOverhangs, GroupsSpanOnlyNeighbouringLayers) {
    SmallOverhangScene scene(5);
    // The same area two layers apart is two groups: the thin strip on
    // layer 3 cannot reach the square of layer 1 across the empty layer 2.
    scene.overhangs[1] = {rect(0, 0, 5, 5)};
    scene.overhangs[3] = {rect(5.5, 0, 5.8, 5)};
    scene.run();
    EXPECT_TRUE(scene.kept(1, 0));
    EXPECT_FALSE(scene.kept(3, 0));
}

TEST(SmallOverhangs, SharpTailsAndCantileversAreKept) {
    for (const bool tail : {true, false}) {
        SmallOverhangScene scene(4);
        scene.overhangs[2] = {rect(0, 0, 0.3, 5)};
        Layer& layer = scene.stack.layer(2);
        (tail ? layer.sharp_tails : layer.cantilevers) = {rect(0, 0, 0.3, 5)};
        scene.run();
        EXPECT_TRUE(scene.kept(2, 0)) << (tail ? "sharp tail" : "cantilever");
    }
}

} // namespace
} // namespace Plyvex::support_test
