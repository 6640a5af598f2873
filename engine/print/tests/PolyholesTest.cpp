/*
 * Checks how round holes become polygons with few sides, first through build_polyholes alone, then
 * through convert_holes_to_polyholes on a print object with stacked layers. The fixture builds
 * that stack by hand and puts a hole both in a region's slices and in the layer's island, because
 * the conversion has to keep the two in step. The tests convert once and read the points back: a
 * hole that must stay is compared point for point, and one that must change is known by its four
 * sides.
 */
#include "engine/print/Polyholes.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace Plyvex {
namespace {

// A clockwise circle of `count` points, radius in mm, around (cx, cy) mm.
Polygon circle(size_t count, double radius, double cx = 0, double cy = 0) {
    // The negative angle gives the clockwise order of a hole, and dividing by 1e-6 turns mm into
    // integer units, so a radius of 1 becomes 1000000.
    Polygon p;
    for (size_t i = 0; i < count; ++i) {
        const double a = -2 * 3.141592653589793 * double(i) / double(count);
        p.points.emplace_back(int32_t(std::lround((cx + radius * std::cos(a)) / 1e-6)),
                              int32_t(std::lround((cy + radius * std::sin(a)) / 1e-6)));
    }
    return p;
}

ExPolygon plate_with_hole(const Polygon& hole) {
    ExPolygon e(Polygon(
        {{-5000000, -5000000}, {5000000, -5000000}, {5000000, 5000000}, {-5000000, 5000000}}));
    e.holes.push_back(hole);
    return e;
}

TEST(Polyholes, SidesFollowRadiusAndNozzle) {
    // 1 mm radius, 0.4 mm nozzle: four sides circumscribing the circle.
    const Polygons square = build_polyholes({0, 0}, 1000000, 400000, false);
    ASSERT_EQ(square.size(), 1u);
    ASSERT_EQ(square[0].points.size(), 4u);
    EXPECT_LT(square[0].signed_area(), 0);
    // The circle touches the middles of the sides, so a corner lies at 1000000 / cos(pi/4), about
    // 1414214 units. The value is computed in float and the corner must match its rounded form
    // exactly.
    const float r = float(1000000) / float(std::cos(3.141592653589793 / 4));
    std::set<std::pair<int32_t, int32_t>> corners;
    for (const Point& p : square[0].points)
        corners.insert({p.x, p.y});
    EXPECT_TRUE(corners.count({int32_t(std::round(r)), 0})) << r;
    // A tiny hole, and a nozzle of 0, get the fewest sides instead of none or a division by 0.
    EXPECT_EQ(build_polyholes({0, 0}, 1000, 400000, false)[0].points.size(), 3u);
    EXPECT_EQ(build_polyholes({0, 0}, 1000000, 0, false)[0].points.size(), 3u);

    // Five turns of a fifth of a side, listed 0, 2, 4, 1, 3.
    const Polygons turned = build_polyholes({0, 0}, 1000000, 400000, true);
    ASSERT_EQ(turned.size(), 5u);
    // A side spans 90 degrees, so the turns are 0, 36, 72, 18 and 54 degrees. They stay below 90,
    // so the matching vertex is found without a wrap at the end of atan2's range.
    const double side = 2 * 3.141592653589793 / 4;
    const int order[] = {0, 2, 4, 1, 3};
    for (size_t k = 0; k < 5; ++k) {
        // The first vertex before orientation lies at the polygon's turn.
        double best = 10;
        for (const Point& p : turned[k].points) {
            const double a = std::atan2(double(p.y), double(p.x));
            best = std::min(best, std::abs(a - order[k] * side / 5));
        }
        EXPECT_LT(best, 1e-5) << k;
    }
}

// A print with one 0.4 mm nozzle; each layer 0.2 mm.
struct PolyholeObject : ::testing::Test {
    Print print;
    PrintObject* object = new PrintObject(&print);
    // Held by pointer, so the addresses given out by region() stay valid when the vector grows.
    std::vector<std::unique_ptr<PrintRegion>> regions;

    PolyholeObject() {
        print.objects().push_back(object);
        print.config().nozzle_diameter.values = {0.4, 0.4};
    }
    const PrintRegion* region(int32_t filament, bool twisted) {
        PrintRegionConfig config;
        config.hole_to_polyhole.value = true;
        config.hole_to_polyhole_threshold = ConfigOptionFloatOrPercent(0.01, false);
        config.hole_to_polyhole_twisted.value = twisted;
        config.wall_filament.value = filament;
        regions.push_back(std::make_unique<PrintRegion>(config, 0));
        return regions.back().get();
    }
    Layer* layer(size_t id) {
        // Missing layers below id are created too, which is how layer(4) leaves an empty layer 3
        // behind. Layer n reaches from 0.2 n to 0.2 (n + 1) mm and is sliced in the middle.
        while (object->layers().size() <= id) {
            const size_t n = object->layers().size();
            object->layers().push_back(
                new Layer(n, object, 0.2, 0.2 * double(n + 1), 0.2 * double(n) + 0.1));
        }
        return object->layers()[id];
    }
    // The hole of `region` on layer `id`; the island gets a copy.
    Polygon& add_hole(size_t id, const PrintRegion* r, const Polygon& hole) {
        Layer* l = layer(id);
        // A region layer is appended even for a region the layer already has, so the second hole
        // on a layer is read back with region_index 1.
        RegionLayer* rl = l->add_region(r);
        rl->slices.surfaces.emplace_back(SurfaceType::Internal, plate_with_hole(hole));
        l->sliced_polygons.push_back(plate_with_hole(hole));
        return rl->slices.surfaces.back().expolygon.holes[0];
    }
    Polygon& hole(size_t id, size_t region_index = 0) {
        return layer(id)->layer_regions[region_index]->slices.surfaces[0].expolygon.holes[0];
    }
};

TEST_F(PolyholeObject, OnlyRoundHolesThroughLayersOrOnTheFirst) {
    const PrintRegion* r = region(1, false);
    // At the same 1 mm radius nine points are enough to count as round and eight are not.
    const Polygon nine = circle(9, 1), eight = circle(8, 1), twelve = circle(12, 1, 3, 0);
    add_hole(0, r, nine);
    add_hole(0, r, eight);
    // Alone on layer 2: left alone.
    add_hole(2, r, twelve);
    // Through layers 4 and 5 (nothing on layer 3): converted.
    add_hole(4, r, twelve);
    add_hole(5, r, twelve);
    object->convert_holes_to_polyholes();
    EXPECT_EQ(hole(0, 0).points.size(), 4u);
    EXPECT_EQ(hole(0, 1), eight);
    EXPECT_EQ(hole(2), twelve);
    EXPECT_TRUE(layer(3)->layer_regions.empty());
    EXPECT_EQ(hole(4).points.size(), 4u);
    EXPECT_EQ(hole(4), hole(5));
    // The island's equal hole followed.
    EXPECT_EQ(layer(4)->sliced_polygons[0].holes[0], hole(4));
    EXPECT_EQ(layer(0)->sliced_polygons[1].holes[0], eight);
}

TEST_F(PolyholeObject, TwistFollowsTheLayerIndex) {
    const PrintRegion* r = region(1, true);
    for (size_t i = 0; i < 6; ++i)
        add_hole(i, r, circle(16, 1));
    // An island hole one point off is not the region's hole.
    layer(1)->sliced_polygons[0].holes[0].points[0].x += 1;
    const Polygon off = layer(1)->sliced_polygons[0].holes[0];
    object->convert_holes_to_polyholes();
    std::set<std::vector<std::pair<int32_t, int32_t>>> distinct;
    // Layers 0 to 4 take the five different turns; layer 5 starts again with that of layer 0.
    for (size_t i = 0; i < 5; ++i) {
        std::vector<std::pair<int32_t, int32_t>> pts;
        for (const Point& p : hole(i).points)
            pts.push_back({p.x, p.y});
        distinct.insert(pts);
    }
    EXPECT_EQ(distinct.size(), 5u);
    EXPECT_EQ(hole(5), hole(0));
    EXPECT_EQ(layer(1)->sliced_polygons[0].holes[0], off);
    EXPECT_EQ(layer(2)->sliced_polygons[0].holes[0], hole(2));
}

TEST_F(PolyholeObject, FilamentsNeverShareAChainAndCancelChangesNothing) {
    const Polygon round = circle(12, 1);
    // Equal holes on neighbouring layers would form a chain if the filaments matched. With
    // filaments 1 and 2 each hole is alone, and neither is on layer 0, so both stay.
    add_hole(1, region(1, false), round);
    add_hole(2, region(2, false), round);
    object->convert_holes_to_polyholes();
    EXPECT_EQ(hole(1), round);
    EXPECT_EQ(hole(2), round);

    // A hole on layer 0 is converted even when alone, so its unchanged points show that the
    // cancelled run threw before writing.
    add_hole(0, region(1, false), round);
    print.cancel();
    EXPECT_THROW(object->convert_holes_to_polyholes(), CanceledException);
    EXPECT_EQ(hole(0), round);
}

} // namespace
} // namespace Plyvex
