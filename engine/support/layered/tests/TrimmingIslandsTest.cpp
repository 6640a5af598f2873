// The object's islands grown once for every support list trimmed against them.

#include "engine/support/layered/TrimmingIslands.hpp"
#include "engine/geometry/BoundingBox.hpp"
#include "engine/print/Layer.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex::support_test {
namespace {

// Three layers of a wide island and a thin one; on the middle layer the thin
// one is a sharp tail.
struct TrimmingIslandsFixture : ::testing::Test {
    SupportStack stack;
    TrimmingIslandsFixture() {
        stack.build_layers(std::vector<ExPolygons>(3, {rect(0, 0, 10, 10), rect(20, 0, 20.3, 5)}));
        stack.layer(1).sharp_tails = {rect(20, 0, 20.3, 5)};
    }
};

TEST_F(TrimmingIslandsFixture, GrowthsAskedForApartEqualThoseAskedForTogether) {
    using Uses = std::vector<uint8_t>;
    constexpr uint8_t both = TrimmingIslands::Overlapping | TrimmingIslands::Close;
    TrimmingIslands together(*stack.object, 0.35);
    together.prepare(Uses(3, both));
    struct Case {
        const char* name;
        std::vector<Uses> steps;
    };
    const Case cases[] = {
        {"close first", {Uses(3, TrimmingIslands::Close), Uses(3, TrimmingIslands::Overlapping)}},
        {"overlapping first",
         {Uses(3, TrimmingIslands::Overlapping), Uses(3, both), Uses(3, TrimmingIslands::Close)}},
        {"layer by layer", {{both, 0, 0}, {0, both, 0}, {both, both, both}}},
    };
    for (const Case& c : cases) {
        TrimmingIslands apart(*stack.object, 0.35);
        for (const Uses& uses : c.steps)
            apart.prepare(uses);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(apart.overlapping(i), together.overlapping(i)) << c.name << " " << i;
            EXPECT_EQ(apart.close(i), together.close(i)) << c.name << " " << i;
        }
    }
}

TEST_F(TrimmingIslandsFixture, OverlappingGrowsByTheGapAndFarNearASharpTail) {
    TrimmingIslands islands(*stack.object, 0.35);
    islands.prepare({TrimmingIslands::Overlapping, TrimmingIslands::Overlapping, 0});
    const auto growth_of_tail = [](const Polygons& grown) {
        // The thin island's growth lies right of x = 15 mm.
        for (const Polygon& p : grown) {
            const BoundingBox box(p.points);
            if (box.min.x > 15 * mm)
                return double(20 * mm - box.min.x) / mm;
        }
        return -1.;
    };
    EXPECT_NEAR(growth_of_tail(islands.overlapping(0)), 0.35, 1e-5);
    EXPECT_NEAR(growth_of_tail(islands.overlapping(1)), 0.2, 1e-5);
    // Only what was asked for is made.
    EXPECT_TRUE(islands.close(0).empty());
    EXPECT_TRUE(islands.overlapping(2).empty());
}

} // namespace
} // namespace Plyvex::support_test
