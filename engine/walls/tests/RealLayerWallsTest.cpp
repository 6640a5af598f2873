/*
 * Runs the wall generator on real sliced layers and checks where its loops end up. The test picks
 * every hundredth layer with its neighbours, slices them in one go, then fills a fresh fixture per
 * tested layer and runs it. Each resulting loop is measured by the length that sticks out of the
 * area allowed for its depth. The test is skipped when the model is not available.
 */
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/walls/tests/ElephantWalls.hpp"

#include <gtest/gtest.h>

#include <map>

namespace Plyvex::walls_test {
namespace {

// Clipping leaves the pieces of the loop that the area does not cover; a loop wholly inside gives
// 0.
double length_outside(const ExtrusionLoop& loop, const ExPolygons& area) {
    double outside = 0;
    for (const Polyline& piece : clip_diff_polylines(loop.as_polyline(), area))
        outside += piece.total_length();
    return outside;
}

// Every hundredth layer of the elephant with three walls and overhang grading:
// each loop lies inside the layer's islands, and a loop of depth d inside the
// islands shrunk by d times most of a spacing.
TEST(RealLayerWalls, ElephantLoopsStayInsideAndNest) {
    const std::optional<ElephantStack> stack = elephant_stack();
    if (!stack)
        GTEST_SKIP() << "libcgal-demo is not installed: no refined elephant";
    const double spacing = Flow::spacing(0.45f, 0.2f) / 1e-6;
    const size_t count = stack->heights.size();
    // The tested layers and those around them only: slicing them all is slow.
    std::map<size_t, size_t> slot;
    // slot maps a layer index to its position in this list: layers 0 and 1 take 0 and 1, then 99,
    // 100 and 101 take 2, 3 and 4. A layer already present is not added twice.
    std::vector<float> at;
    for (size_t i = 0; i < count; i += 100)
        for (size_t j = i == 0 ? 0 : i - 1; j <= i + 1 && j < count; ++j)
            if (slot.emplace(j, at.size()).second)
                at.push_back(stack->heights[j]);
    const std::vector<ExPolygons> sliced = stack->slice(at);
    // Points into sliced, which must stay unchanged while the pointers are in use. Asking for a
    // layer that was not picked throws.
    const auto layer = [&](size_t j) { return &sliced[slot.at(j)]; };
    size_t loops = 0;
    for (size_t i = 0; i < count; i += 100) {
        const ExPolygons& islands = *layer(i);
        WallFixture f;
        fill_layer(f, int32_t(i), islands, i > 0 ? layer(i - 1) : nullptr,
                   i + 1 < count ? layer(i + 1) : nullptr, 3);
        f.region.detect_overhang_wall.value = true;
        f.region.enable_overhang_speed.value = true;
        f.region.overhang_speed_classic.value = true;
        f.run();
        // Entry 0 stays empty, as depth 0 is checked against the islands themselves.
        std::vector<ExPolygons> deeper(3);
        for (int32_t d = 1; d < 3; ++d)
            deeper[size_t(d)] = offset_to_expolygons(islands, -float(d * 0.9 * spacing));
        for (const ExtrusionEntity* island : f.walls.entities)
            for (const ExtrusionEntity* e :
                 static_cast<const ExtrusionEntityCollection*>(island)->entities) {
                if (!e->is_loop())
                    continue;
                const auto& loop = static_cast<const ExtrusionLoop&>(*e);
                ++loops;
                // These must be assertions that stop the test, since the index selects an entry of
                // deeper below.
                ASSERT_GE(loop.wall_index, 0);
                ASSERT_LT(loop.wall_index, 3);
                // Ten units are a hundredth of a micrometre, which leaves room for coordinate
                // rounding only.
                EXPECT_LT(length_outside(loop, islands), 10) << "layer " << i;
                if (loop.wall_index > 0) {
                    EXPECT_LT(length_outside(loop, deeper[size_t(loop.wall_index)]), 10)
                        << "layer " << i << " depth " << loop.wall_index;
                }
            }
    }
    // Without this, a run that produced no loops would pass.
    EXPECT_GT(loops, 20u);
}

} // namespace
} // namespace Plyvex::walls_test
