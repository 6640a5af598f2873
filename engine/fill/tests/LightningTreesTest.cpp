/*
 * Checks the lightning infill from the bottom up: the order and marking of overhang samples, the
 * choice of an anchor for a new branch, the lengths derived from settings, and finally whole
 * generators. The sample and forest tests use small hand-made shapes whose answers can be worked
 * out, while most generator tests build a ten-layer object and look at the finished trees.
 * Overhangs drive everything: samples are taken from them, branches are hung on walls or nodes,
 * and the trees are followed down to layer 0. Coordinates are integers of 0.000001 mm, so squared
 * distances are compared as doubles.
 */
#include "engine/fill/LightningGenerator.hpp"
#include "engine/fill/LightningSamples.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Plyvex {
namespace {

using FillLightning::SamplePoint;
using FillLightning::UnsupportedSamples;
using testing_support::mm;

Polygons trees_square(int32_t x0, int32_t y0, int32_t side) {
    return {test::rectangle(x0, y0, x0 + side, y0 + side)};
}

TEST(LightningSamples, ServedByBandThenByHash) {
    // Inside the band the hash decides even against the distance: in the last case a is 10 from
    // the edge and b is 0, yet a goes first because 152 < 153. In the third the gap is exactly
    // 600, which still counts as inside, so 183 against 152 puts b first.
    const int32_t radius = 600;
    // 31x + y + 85529 mod 191: (0, 0) -> 152, (1, 0) -> 183, (0, 1) -> 153.
    struct Case {
        const char* name;
        SamplePoint a;
        SamplePoint b;
        bool a_first;
    };
    const Case cases[] = {
        {"nearer the edge by more than a radius", {{1, 0}, 0}, {{0, 0}, 601}, true},
        {"farther by more than a radius", {{0, 0}, 601}, {{1, 0}, 0}, false},
        {"exactly a radius apart: hash", {{1, 0}, 0}, {{0, 0}, 600}, false},
        {"within the band: hash", {{0, 0}, 10}, {{0, 1}, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FillLightning::lightning_sample_before(c.a, c.b, radius), c.a_first);
    }

    // A square of ten cells: a lattice of cell size, one band, hash order.
    const int32_t cell = 6000;
    // The radius is 36000 and the square's side 60000, so no point in it is more than 30000 from
    // the edge. No two distances can differ by more than the radius, which leaves the hash alone
    // to order the samples.
    const UnsupportedSamples samples(6 * cell, extents_of_polygons(trees_square(0, 0, 20 * cell)),
                                     trees_square(0, 0, 10 * cell));
    ASSERT_GT(samples.samples().size(), 50u);
    // The sum is formed in uint32_t, where wrapping is defined, then read as signed and widened
    // before the unsigned remainder, so the result lies in 0 to 190 for negative coordinates too.
    const auto hash = [](const Point& p) {
        return uint64_t(int64_t(int32_t((uint32_t(p.x) + 2759u) * 31u + uint32_t(p.y)))) % 191u;
    };
    for (size_t i = 0; i < samples.samples().size(); ++i) {
        const Point& p = samples.samples()[i].position;
        EXPECT_EQ(p.x % cell, 0);
        EXPECT_EQ(p.y % cell, 0);
        if (i > 0) {
            // Different positions can share a remainder, so neighbours may be equal here.
            EXPECT_LE(hash(samples.samples()[i - 1].position), hash(p));
        }
    }
}

TEST(LightningSamples, OrderIsAStableMergeOfRuns) {
    // Distances far apart sort strictly; equal keys (positions 191 apart in y
    // share their hash) keep their order across runs and merges.
    std::vector<SamplePoint> samples;
    // The integer division comes first and makes ten groups of ten: i = 0 to 9 get 9000, i = 90 to
    // 99 get 0. The input thus starts with the farthest group, and the groups have to change
    // places while each keeps its own order.
    for (int i = 0; i < 100; ++i)
        samples.push_back({{0, 191 * i}, (99 - i) / 10 * 1000});
    FillLightning::lightning_sample_sort(samples, 10);
    for (size_t i = 1; i < samples.size(); ++i) {
        ASSERT_LE(samples[i - 1].boundary_distance, samples[i].boundary_distance);
        // Within a group y grew with i on input, so a rising y after the sort shows that ties were
        // not swapped.
        if (samples[i - 1].boundary_distance == samples[i].boundary_distance) {
            EXPECT_LT(samples[i - 1].position.y, samples[i].position.y);
        }
    }
}

TEST(LightningSamples, MarkingAndEdgeCases) {
    const int32_t radius = 60000;
    const Polygons overhang = trees_square(0, 0, 100000);
    const BoundingBox box = extents_of_polygons(overhang);
    // No samples: a radius below 6, an overhang narrower than a cell.
    EXPECT_TRUE(UnsupportedSamples(5, box, overhang).samples().empty());
    // The lattice step is a sixth of the radius, here 10000, twice the side of this square. For
    // the radius of 5 above, the same division gives 0.
    EXPECT_TRUE(UnsupportedSamples(radius, box, trees_square(0, 0, 5000)).samples().empty());
    // An empty overhang yields an empty optional, which is why the code below may dereference the
    // result only where samples are known to exist.
    EXPECT_FALSE(UnsupportedSamples(radius, box, {}).next_unsupported(0));

    // A leaf on its anchor marks exactly the samples within the radius.
    UnsupportedSamples samples(radius, box, overhang);
    // The leaf is the centre of the square, 70711 from its corners, so a radius of 60000 does not
    // reach the whole overhang.
    const Point leaf(50000, 50000);
    const size_t served = *samples.next_unsupported(0);
    // With the leaf and the anchor at one point the branch has no length, and the supported area
    // is a plain disc around it.
    samples.mark_supported(leaf, leaf, served);
    for (size_t i = 0; i < samples.samples().size(); ++i) {
        const Point& p = samples.samples()[i].position;
        // 60000 squared is 3.6e9, more than an int32_t holds, hence the double. A sample exactly
        // on the circle counts as supported.
        const bool near = squared_distance(p, leaf) <= double(radius) * radius;
        EXPECT_EQ(samples.is_supported(i), near || i == served) << p.x << " " << p.y;
    }

    // The served sample is marked even when the branch ends far from it.
    UnsupportedSamples far(radius, box, overhang);
    const size_t first = *far.next_unsupported(0);
    // This branch ends 900000 units to the left of the overhang, far outside the radius, so only
    // the index passed as the served sample can cause the mark.
    far.mark_supported({-900000, 0}, {-900000, 10}, first);
    EXPECT_TRUE(far.is_supported(first));
    // Without that mark a caller that asks again from the same index would be given the same
    // sample each time. The comparison also holds when the optional is empty.
    EXPECT_NE(far.next_unsupported(first), first);
}

TEST(LightningForest, AnchorOnTheWallOrTheCheapestReachableNode) {
    // A 40 mm square with a slit hole at x = 13 mm; one tree from the left
    // wall: root (0, 20), child (10, 20).
    Polygons outlines = trees_square(0, 0, 40 * mm);
    outlines.push_back(
        test::clockwise(test::rectangle(13 * mm, 15 * mm, 13 * mm + mm / 5, 25 * mm)));
    const BoundingBox box = extents_of_polygons(outlines);
    SegmentGrid grid;
    grid.build_from_polygons(outlines, FillLightning::lightning_cell_size);
    // The two lengths are 3 mm and 0.2 mm. The first case stands 0.1 mm from the left wall, within
    // the smaller of them; the others are at least 1 mm from every outline.
    const FillLightning::LayerOutlineInput in{outlines, box, grid, 3 * mm, mm / 5};
    FillLightning::Forest forest;
    const FillLightning::NodeSPtr root =
        FillLightning::Node::create({0, 20 * mm}, Point(0, 20 * mm));
    const FillLightning::NodeSPtr child = root->attach_child(Point(10 * mm, 20 * mm));
    forest.tree_roots.push_back(root);
    // The index is taken after the child is attached and the root is in tree_roots, because
    // choose_anchor is given the nodes through it.
    const FillLightning::NodeGrid nodes = forest.index_nodes(box);
    struct Case {
        const char* name;
        Point p;
        // Passing the root rules out its whole tree: in the third case the child is not chosen
        // either, and the anchor falls back to the slit's near side, 1 mm away.
        const FillLightning::Node* excluded;
        // Null means that the anchor is a point on an outline.
        FillLightning::NodeSPtr node;
        Point point;
    };
    // At (12, 20) mm the slit is 1 mm away and the child 2 mm, yet the child wins. At (16, 20) mm
    // the straight way to both nodes crosses the slit, which spans y = 15 to 25 mm, so the slit's
    // right side at x = 13.2 mm is taken.
    const Case cases[] = {
        {"within the wall's reach", {mm / 10, 5 * mm}, nullptr, nullptr, {0, 5 * mm}},
        {"the boosted branch end", {12 * mm, 20 * mm}, nullptr, child, {10 * mm, 20 * mm}},
        {"its own tree excluded", {12 * mm, 20 * mm}, root.get(), nullptr, {13 * mm, 20 * mm}},
        {"cheaper nodes behind the slit",
         {16 * mm, 20 * mm},
         nullptr,
         nullptr,
         {13 * mm + mm / 5, 20 * mm}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FillLightning::AnchorChoice a =
            forest.choose_anchor(c.p, in, in.wall_support_radius, nodes, c.excluded);
        EXPECT_EQ(a.node, c.node);
        // For a node anchor point() is the position of that node, for an outline anchor the
        // outline point itself, so one comparison serves both kinds.
        EXPECT_EQ(a.point(), c.point);
    }
    // Hanging a point on an outline point makes a new tree.
    const auto [leaf, new_root] =
        forest.attach_point({5 * mm, 5 * mm}, {nullptr, Point(0, 5 * mm)});
    // A root is returned here because the anchor carries no node; the leaf then becomes the child
    // of a root placed on the outline.
    ASSERT_TRUE(new_root);
    EXPECT_EQ(leaf->parent(), new_root);
    EXPECT_EQ(forest.tree_roots.back(), new_root);
    EXPECT_EQ(new_root->last_anchor(), Point(0, 5 * mm));
}

TEST(LightningGenerator, LengthsAndRadiiFromTheSettings) {
    // Lengths are truncated, not rounded: 0.08 and 0.000001 have no exact binary form, and their
    // quotient falls just short of 80000.
    EXPECT_EQ(FillLightning::lightning_layer_length(0.08), 79999);
    EXPECT_EQ(FillLightning::lightning_layer_length(0.15), 149999);
    EXPECT_EQ(FillLightning::lightning_layer_length(0.2), 200000);
    // The radius is the line width over the density in percent: 450000 / 0.15 = 3000000. Density 0
    // gives 0 instead of a division by zero.
    EXPECT_EQ(FillLightning::lightning_infill_support_radius(450000.f, 15), 3000000);
    EXPECT_EQ(FillLightning::lightning_infill_support_radius(450000.f, 0), 0);
    // Here the density is a fraction and counts as at least 0.15, so 0.1 gives the same radius as
    // 0.15. Above that it divides as it is: 450000 / 0.2 = 2250000.
    EXPECT_EQ(FillLightning::lightning_tree_support_radius(450000.f, 0.1f), 3000000);
    EXPECT_EQ(FillLightning::lightning_tree_support_radius(450000.f, 0.15f), 3000000);
    EXPECT_EQ(FillLightning::lightning_tree_support_radius(450000.f, 0.2f), 2250000);
}

// An object of ten 0.2 mm layers whose sparse area is a 30 mm square with,
// from layer 6 up, a 10 mm square hole; above the top and above the hole
// the trees must hold solid surfaces.
struct LightningObject {
    Print print;
    // Members are initialised in the order of declaration, so print has to stand before this one,
    // which takes its address.
    PrintObject* object = new PrintObject(&print);
    std::unique_ptr<PrintRegion> region;

    // The density is in percent. With the sparse line width of 0.45 mm, 15 leads to a support
    // radius of 3 mm.
    explicit LightningObject(double density) {
        print.objects().push_back(object);
        print.config().nozzle_diameter.values = {0.4};
        object->config().layer_height.value = 0.2;
        object->config().line_width = ConfigOptionFloatOrPercent(0.42, false);
        PrintRegionConfig c;
        c.sparse_infill_density.value = density;
        c.sparse_infill_pattern.value = ipLightning;
        c.sparse_infill_line_width = ConfigOptionFloatOrPercent(0.45, false);
        // Made before the loop, since each layer is given the raw pointer to this one region.
        region = std::make_unique<PrintRegion>(c, 0);
        for (size_t i = 0; i < 10; ++i) {
            // The last three values are the height, the top and the middle of the layer: layer 6
            // is 0.2 thick, ends at 1.4 and has its middle at 1.3.
            auto* layer = new Layer(i, object, 0.2, 0.2 * double(i + 1), 0.2 * double(i) + 0.1);
            object->layers().push_back(layer);
            RegionLayer* r = layer->add_region(region.get());
            ExPolygon area = test::rectangle_at(0, 0, 30 * mm, 30 * mm);
            if (i >= 6)
                area.holes.push_back(
                    test::clockwise(test::rectangle(10 * mm, 10 * mm, 20 * mm, 20 * mm)));
            surfaces_append(r->fill_surfaces.surfaces, {area}, SurfaceType::Internal);
        }
    }
};

std::vector<Polylines> trees_lines(const FillLightning::TreeBuilder& generator, size_t layers) {
    std::vector<Polylines> out;
    // The limit runs from -1 to 31 mm, a millimetre wider than the object on each side. Lines that
    // strayed just outside the object would therefore survive the clipping and be seen by the
    // caller.
    const Polygons limit = trees_square(-mm, -mm, 32 * mm);
    for (size_t l = 0; l < layers; ++l)
        out.push_back(generator.trees_for_layer(l).layer_polylines(limit, 200000));
    return out;
}

TEST(LightningGenerator, EveryOverhangSampleWithinReachOfItsTrees) {
    LightningObject fixture(15);
    // The second argument is the cancel callback; an empty one lets the generator run to its end.
    const FillLightning::Generator generator(*fixture.object, [] {});
    ASSERT_EQ(generator.layer_count(), 10u);
    EXPECT_EQ(generator.support_radius(), 3000000);
    EXPECT_EQ(generator.wall_support_radius(), 200000);
    // Overhangs: the whole shrunk square on top, the hole's ring below it.
    EXPECT_FALSE(generator.overhangs()[9].empty());
    // Layers 7 and 8 have the same area, so nothing on layer 7 lies under solid. Layer 5 does,
    // because layer 6 opens the hole above it.
    EXPECT_TRUE(generator.overhangs()[7].empty());
    EXPECT_FALSE(generator.overhangs()[5].empty());
    for (const size_t l : {size_t(9), size_t(5)}) {
        SCOPED_TRACE(l);
        Points nodes;
        for (const FillLightning::NodeSPtr& root : generator.forest(l).tree_roots)
            root->for_each_node(
                [&](const FillLightning::NodeSPtr& n) { nodes.push_back(n->position()); });
        // A new sample set built from the same radius and overhang has nothing marked; only its
        // positions are used.
        const UnsupportedSamples samples(generator.support_radius(),
                                         extents_of_polygons(trees_square(0, 0, 30 * mm)),
                                         generator.overhangs()[l]);
        ASSERT_FALSE(samples.samples().empty());
        for (const SamplePoint& s : samples.samples()) {
            // A forest without nodes leaves this value in place, and the check below fails instead
            // of passing unnoticed.
            double nearest = 1e30;
            for (const Point& n : nodes)
                nearest = std::min(nearest, squared_distance(s.position, n));
            EXPECT_LE(nearest, double(generator.support_radius()) * generator.support_radius());
        }
    }
    // Trees reach down through the layers and stay inside the area.
    const std::vector<Polylines> lines = trees_lines(generator, 10);
    // Layer 0 has the same area as layer 1 and so no overhang of its own: these lines belong to
    // trees that started higher up.
    EXPECT_FALSE(lines[0].empty());
    for (const Polylines& layer : lines)
        for (const Polyline& l : layer)
            for (const Point& p : l.points)
                EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x <= 30 * mm && p.y <= 30 * mm);
    // Past the last layer: an empty layer.
    EXPECT_TRUE(generator.trees_for_layer(10).layer_polylines(trees_square(0, 0, mm), 0).empty());
}

TEST(LightningGenerator, SameTreesOnOneAndEightThreads) {
    LightningObject fixture(15);
    std::vector<Polylines> runs[2];
    for (int k = 0; k < 2; ++k) {
        // The limit holds only while this object lives, so it has to be created before the
        // generator and stay in scope until the lines are taken.
        const tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                          k == 0 ? 1 : 8);
        const FillLightning::Generator generator(*fixture.object, [] {});
        runs[k] = trees_lines(generator, 10);
    }
    // Compares every point and also the order of the lines, so a result that depends on which
    // thread finishes first would fail.
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(LightningGenerator, NoTreesAtZeroDensityAndCancelPasses) {
    LightningObject empty(0);
    EXPECT_EQ(FillLightning::Generator(*empty.object, [] {}).layer_count(), 0u);
    LightningObject fixture(15);
    struct Stop {};
    // The exception thrown by the callback has to leave the constructor with its own type.
    EXPECT_THROW(FillLightning::Generator(*fixture.object, [] { throw Stop{}; }), Stop);
    // Given contours and overhangs (the tree support's road).
    std::vector<Polygons> contours(3, trees_square(0, 0, 20 * mm));
    std::vector<Polygons> overhangs(3);
    // Only the top of the three layers has an overhang, set 2 mm inside the contour on every side.
    overhangs[2] = trees_square(2 * mm, 2 * mm, 16 * mm);
    const FillLightning::Generator trees(
        *fixture.object, contours, overhangs, [] {}, 0.1f);
    // The density of 0.1 is raised to 0.15 here as well; unraised, it would give 4500000.
    EXPECT_EQ(trees.support_radius(), 3000000);
    ASSERT_EQ(trees.layer_count(), 3u);
    // Layer 0 has no overhang, so its trees must have come down from layer 2.
    EXPECT_FALSE(trees.forest(0).tree_roots.empty());
    EXPECT_EQ(FillLightning::Generator(
                  *fixture.object, {}, {}, [] {}, 0.1f)
                  .layer_count(),
              0u);
}

} // namespace
} // namespace Plyvex
