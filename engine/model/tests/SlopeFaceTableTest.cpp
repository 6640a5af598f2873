#include "engine/model/SlopeFaceTable.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

const SlopeLayerHeights heights{0.2, 0.1, 0.5};

SlopeFaceTable table_of(const std::vector<TriangleMesh>& parts) {
    Model model;
    ModelObject* object = model.add_object();
    for (const TriangleMesh& part : parts)
        object->add_volume(part);
    object->add_instance();
    SlopeFaceTable table(heights);
    table.build(*object);
    return table;
}

TEST(SlopeFaceTable, SlopeLimits) {
    const SlopeFace wall{0, 10, 0, 1};
    EXPECT_EQ(slope_limited_height(wall, 0.2f), 0.2f / 0.184f);
    const SlopeFace slope{0, 10, 0.6f, 0.8f};
    EXPECT_FLOAT_EQ(slope_limited_height(slope, 0.2f), float(1.44 * 0.2 * std::sqrt(0.8 / 0.6)));
    const SlopeFace flat{5, 5, 1, 0};
    EXPECT_EQ(slope_limited_height(flat, 0.2f), 0.f);
}

TEST(SlopeFaceTable, QualityPicksTheDeviation) {
    // A pyramid whose four sides rise at 45 degrees.
    const SlopeFaceTable table = table_of({TriangleMesh(test::pyramid(20, 10))});
    ASSERT_EQ(table.faces().size(), 6u);
    EXPECT_EQ(table.faces()[0].z_high, 0.f); // the base sorts first
    struct Case {
        float quality;
        float expected;
    };
    // 45 degree sides allow 1.44 times the deviation: the minimum, default
    // and maximum layer height for quality 0, 0.5 and 1.
    for (const Case& c : {Case{0.f, 0.144f}, Case{0.5f, 0.288f}, Case{1.f, 0.5f}}) {
        size_t cursor = 0;
        EXPECT_NEAR(table.next_height(1.f, c.quality, cursor), c.expected, 1e-6) << c.quality;
        EXPECT_EQ(cursor, 2u);
    }
}

TEST(SlopeFaceTable, LayersStopAtFlatFacesAndSkipTouchingTops) {
    // A 20 mm box under a 10 mm box: the step at z = 5 ends the layer below it.
    const SlopeFaceTable table = table_of({TriangleMesh(test::box({0, 0, 0}, {20, 20, 5})),
                                           TriangleMesh(test::box({5, 5, 5}, {15, 15, 10}))});
    size_t cursor = 0;
    EXPECT_EQ(table.next_height(1.f, 0.5f, cursor), 0.5f); // walls limit nothing below max
    EXPECT_EQ(table.next_height(4.85f, 0.5f, cursor), 5.f - 4.85f);
    EXPECT_EQ(table.next_height(4.97f, 0.5f, cursor), 0.1f); // never below the minimum
    // The tops within 0.0001 above print_z are ignored: nothing else reaches up.
    EXPECT_EQ(table.next_height(9.99995f, 0.5f, cursor), 0.5f);

    const SlopeFaceTable empty = table_of({});
    size_t start = 0;
    EXPECT_EQ(empty.next_height(0.f, 0.5f, start), 0.5f);
}

} // namespace
} // namespace Plyvex
