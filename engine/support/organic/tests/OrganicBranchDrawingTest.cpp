// The organic branch drawing: layer heights, downward links, trees cut into
// branch paths, relaxation of the centres, and whole drawings of small
// branches into support layers.

#include "engine/support/organic/OrganicBranchDrawing.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/support/organic/BranchRelaxation.hpp"
#include "engine/support/organic/tests/OrganicCacheFixtures.hpp"
#include "engine/support/organic/tests/OrganicDrawingFixtures.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

#include <cmath>
#include <numbers>

namespace Plyvex::organic_test {
namespace {

// Checks the drawing of organic branches stage by stage on elements placed by hand: heights
// against layer indices, radii, links from parents down to children, trees cut into paths, relaxed
// centres, and finished support layers. The early tests call a single stage and compare its
// records. The later ones go through a helper that builds a collision cache, runs the whole
// drawing and returns layer lists with one slot per element layer, null where nothing was drawn.
// The slicing returned here uses 0.2 mm for all layer heights, in agreement with the 200000 units
// in the cache settings.
ObjectSlicingParams organic_drawing_slicing() {
    ObjectSlicingParams s;
    s.layer_height = 0.2;
    s.first_layer_height = 0.2;
    s.object_first_layer_height = 0.2;
    return s;
}

// Two raft heights take indices 0 and 1, and the object's layers follow from its bottom at 0.5 mm.
// Index 2 is therefore 0.5 + 0.2 = 0.7 mm, and index 5 is 0.5 + 4 x 0.2 = 1.3 mm.
TEST(OrganicLayerHeights, IndexAndPrintZConvert) {
    ObjectSlicingParams s = organic_drawing_slicing();
    s.object_bottom_z = 0.5;
    const OrganicLayerZ z(s, {0.3, 0.5});
    EXPECT_DOUBLE_EQ(z.layer_print_z(1), 0.5);
    EXPECT_DOUBLE_EQ(z.layer_print_z(2), 0.7);
    EXPECT_NEAR(z.layer_print_z(5), 1.3, 1e-12);
    // Index 4 prints at 0.5 + 3 x 0.2 = 1.1 mm, so an exact hit must stay on 4 despite rounding,
    // while one millionth of a millimetre more moves the upward search on to 5.
    EXPECT_EQ(z.layer_index_at_or_below(1.1), 4);
    EXPECT_EQ(z.layer_index_at_or_above(1.1 + 1e-6), 5);
    // A height of 0.1 mm lies under the first raft height of 0.3 mm, yet the upward search answers
    // 2, the first layer above the two raft entries.
    EXPECT_EQ(z.layer_index_at_or_above(0.1), 2);
}

TEST(OrganicBranchRecordsTest, RadiusGrowsFromTheTip) {
    const OrganicTreeParameters p(organic_cache_settings(0.5, 1), {}, false);
    OrganicElement e = organic_element(0, 0, 0, {}, 0);
    EXPECT_EQ(element_radius(e, p), p.min_radius);
    // Both counters are set together. Once an element is as many layers below its tip as the tip
    // is long, the radius has grown from the tip radius to the full branch radius.
    e.effective_height = e.layers_to_tip = uint32_t(p.tip_layers);
    EXPECT_EQ(element_radius(e, p), p.branch_radius);
    e.foot_widening = 2;
    // Foot widening adds just the excess of the base's growth over the ordinary growth, here
    // twice. The clamp at 0 keeps a slower base growth from making the foot thinner than the
    // branch.
    EXPECT_EQ(element_radius(e, p),
              int32_t(p.branch_radius + 2 * std::max(0., p.base_radius_increase_per_layer -
                                                             p.radius_increase_per_layer)));
}

TEST(OrganicBranchRecordsTest, LinksDownAndCutsTrees) {
    // Layer 0: two elements naming the same parent (the lower index wins);
    // layer 1: one element with two parents; layer 2: a parent without a
    // position and a parent with two tips above.
    OrganicElementLayers layers(4);
    layers[0] = {organic_element(0, 0, 0, {0}), organic_element(0, 1, 0, {0})};
    layers[1] = {organic_element(1, 0, 0, {0, 1})};
    layers[2] = {organic_element(2, 0, 0, {}), organic_element(2, 1, 0, {0, 1})};
    // A default position marks an element as not placed. It stays in its layer so that the indices
    // of its neighbours still hold, but it must not receive a child link.
    layers[2][0].position = OrganicElement{}.position;
    layers[3] = {organic_element(3, 1, 0, {}), organic_element(3, 2, 0, {})};
    const OrganicLinkDown links = link_elements_down(layers);
    // The offsets are running sums of the layer sizes 2, 1, 2 and 2. A slot is the layer's offset
    // plus the element's index, and the last entry is the total of 7.
    ASSERT_EQ(links.layer_offsets, (std::vector<uint64_t>{0, 2, 3, 5, 7}));
    EXPECT_EQ(links.entries[links.slot(1, 0)].child, 0);
    // The element on layer 1 names both elements of layer 2 as parents, but the first has no
    // position, so its entry stays at -1 and the second gets child 0.
    EXPECT_EQ(links.entries[links.slot(2, 0)].child, -1);
    EXPECT_EQ(links.entries[links.slot(2, 1)].child, 0);

    std::vector<uint8_t> visited;
    const std::vector<OrganicTree> trees = collect_organic_trees(layers, links, visited);
    ASSERT_EQ(trees.size(), 2u);
    const auto& b = trees[0].branches;
    ASSERT_EQ(b.size(), 5u);
    // Root 0,0 -> 1,0 (a bifurcation), then its two paths depth first.
    EXPECT_TRUE(b[0].starts_at_root && !b[0].ends_at_tip);
    // The path holds both its root and the bifurcation it ends at. The bifurcation element is then
    // repeated as the start of the paths above it, so neighbouring paths share an end.
    EXPECT_EQ(b[0].path.size(), 2u);
    EXPECT_TRUE(!b[1].starts_at_root && b[1].ends_at_tip);
    // The unplaced parent still closes a path of its own on layer 2 and counts as a tip there,
    // because it has no parents.
    EXPECT_EQ(b[1].path.back().layer, 2);
    EXPECT_TRUE(!b[2].starts_at_root && !b[2].ends_at_tip);
    EXPECT_EQ(b[3].path.back().layer, 3);
    EXPECT_EQ(b[3].path.back().index, 0);
    EXPECT_EQ(b[4].path.back().index, 1);
    // The second root of layer 0 starts a tree of its own through the same
    // bifurcation.
    ASSERT_EQ(trees[1].branches.size(), 5u);
    EXPECT_TRUE(trees[1].branches[0].starts_at_root);
    EXPECT_EQ(trees[1].branches[0].path.front().index, 1);

    // A root with two parents: both paths start at the root.
    OrganicElementLayers fork(2);
    fork[0] = {organic_element(0, 0, 0, {0, 1})};
    fork[1] = {organic_element(1, 0, 0, {}), organic_element(1, 1, 0, {})};
    // The visited buffer comes from the larger drawing above and is handed in again, so the result
    // must not depend on marks or a size left by an earlier call.
    const auto forked = collect_organic_trees(fork, link_elements_down(fork), visited);
    ASSERT_EQ(forked.size(), 1u);
    ASSERT_EQ(forked[0].branches.size(), 2u);
    EXPECT_TRUE(forked[0].branches[0].starts_at_root && forked[0].branches[1].starts_at_root);

    OrganicElementLayers bad(2);
    // Parent index 3 points past the single element of layer 1. The linking has to reject it with
    // an exception before it is used to reach a slot.
    bad[0] = {organic_element(0, 0, 0, {3})};
    bad[1] = {organic_element(1, 0, 0, {})};
    EXPECT_THROW(link_elements_down(bad), InvalidArgument);
}

TEST(OrganicBranchRecordsTest, TenThousandNestedBifurcationsNeedNoDeepStack) {
    // Every layer's first element forks into a tip and the next fork.
    const int32_t depth = 10000;
    OrganicElementLayers layers(size_t(depth) + 1);
    for (int32_t l = 0; l <= depth; ++l) {
        layers[size_t(l)].push_back(organic_element(
            l, 0, 0, l < depth ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{}));
        // Layer 0 gets no second element, which leaves exactly one root and hence one tree.
        if (l > 0)
            layers[size_t(l)].push_back(organic_element(l, 1, 0, {}));
    }
    std::vector<uint8_t> visited;
    const auto trees = collect_organic_trees(layers, link_elements_down(layers), visited);
    ASSERT_EQ(trees.size(), 1u);
    // Layers 0 to 9999 hold one fork each and a fork opens two paths, which makes 20000. Recursing
    // once per fork would need a call depth of 10000.
    EXPECT_EQ(trees[0].branches.size(), size_t(2 * depth));
}

// Bundles a cache and matching heights for relaxation tests. The constructor requests the radius 0
// collision of each outline layer before a test can call relax, and links are rebuilt on each
// call, so a test may change positions or parents in between.
struct RelaxScene {
    std::unique_ptr<TreeCollisionCache> cache;
    OrganicLayerZ heights{organic_drawing_slicing(), {}};
    explicit RelaxScene(std::vector<Polygons> outlines) {
        cache = organic_cache(organic_cache_settings(0, 0), outlines);
        for (int32_t l = 0; l < int32_t(outlines.size()); ++l)
            cache->collision(0, l, true);
    }
    std::vector<Point> relax(const OrganicElementLayers& layers) {
        return relax_branch_centres(layers, link_elements_down(layers), *cache, cache->parameters(),
                                    heights, 0.2, [] {});
    }
};

TEST(OrganicRelaxation, SmoothingAloneMovesAtMostPointTwoMillimetres) {
    // The three outlines are empty, so no collision pushes a centre and smoothing is the sole
    // cause of movement.
    RelaxScene scene(std::vector<Polygons>(3));
    OrganicElementLayers layers = organic_column(3, 0, 0);
    layers[1][0].position.x = 1 * mm;
    const std::vector<Point> centres = scene.relax(layers);
    // One pass: layer 1 pulled from 1 mm towards its neighbours by 0.2 mm,
    // layer 0 towards its parent by 0.2 mm; the tip is locked.
    EXPECT_NEAR(centres[1].x / double(mm), 0.8, 1e-5);
    EXPECT_NEAR(centres[0].x / double(mm), 0.2, 1e-5);
    EXPECT_EQ(centres[2].x, 0);
}

TEST(OrganicRelaxation, ASphereInTheModelIsPushedOut) {
    std::vector<Polygons> outlines(3);
    // The wall ends at x = 0.1 mm and the column stands at 0.2 mm. The centre is outside the
    // model, but a sphere of at least the 0.2 mm tip radius reaches 0.1 mm or more into it, so the
    // push must go towards larger x.
    outlines[1] = {organic_rect(-5, -5, 0.1, 5)};
    RelaxScene scene(outlines);
    const OrganicElementLayers layers = organic_column(3, 0.2, 0);
    const std::vector<Point> centres = scene.relax(layers);
    // Pushed by the squared nudge, against smoothing of at most 0.2 mm a pass.
    EXPECT_GT(centres[1].x, int32_t(0.2 * mm));
}

// Keeps the storage given to the drawing together with the two pointer lists it fills, so that a
// test can read the lists for as long as it holds the result.
struct DrawnLayers {
    SupportGenLayerStorage storage;
    SupportGenLayerPtrs bottom, base;
};

// Runs the whole drawing on a cache built for these outlines. The cache is local and gone on
// return; what the caller reads is the result object.
std::unique_ptr<DrawnLayers> organic_draw(const OrganicElementLayers& elements,
                                          const std::vector<Polygons>& outlines,
                                          int floor_layers = 0) {
    OrganicTreeSettings settings = organic_cache_settings(0.5, 1);
    settings.support_floor_layers = floor_layers;
    auto cache = organic_cache(settings, outlines, {}, organic_drawing_slicing());
    // Takes the index of the last layer, not the count: 12 outlines give 11. It comes before the
    // drawing, which reads the cache.
    cache->precalculate(int32_t(outlines.size()) - 1, [] {});
    auto out = std::make_unique<DrawnLayers>();
    // Both lists need a slot for each element layer before the call, and a slot still null
    // afterwards means that nothing was drawn there.
    out->bottom.assign(elements.size(), nullptr);
    out->base.assign(elements.size(), nullptr);
    organic_branches_to_layers(organic_drawing_slicing(), *cache, cache->parameters(), elements,
                               out->bottom, {}, out->base, out->storage, [] {});
    return out;
}

TEST(OrganicBranchDrawingTest, NoElementsDrawNothing) {
    const auto drawn = organic_draw({}, std::vector<Polygons>(4));
    EXPECT_EQ(drawn->storage.size(), 0u);
}

TEST(OrganicBranchDrawingTest, AColumnBecomesDiscsOnEveryLayer) {
    // The capture has to exist before the drawing starts, or the line about the cache peak would
    // be missed.
    scrivo::ScopedCapture capture;
    const OrganicElementLayers column = organic_column(12, 40, 40);
    const auto drawn = organic_draw(column, organic_t_shape(12));
    EXPECT_TRUE(capture.contains("model-volume caches peaked at"));
    const OrganicTreeParameters p(organic_cache_settings(0.5, 1), {}, false);
    // The topmost layer, which holds the tip, is left out: 12 elements give checks on layers 0 to
    // 10.
    for (size_t l = 0; l + 1 < column.size(); ++l) {
        SCOPED_TRACE(l);
        ASSERT_NE(drawn->base[l], nullptr);
        EXPECT_EQ(drawn->bottom[l], nullptr);
        const double r = element_radius(column[l][0], p) / double(mm);
        const double area = polygons_signed_area(drawn->base[l]->polygons) / (double(mm) * mm);
        // Slices at mid-layer cut the tube slightly narrower near the caps.
        EXPECT_GT(area, 0.4 * std::numbers::pi * r * r);
        EXPECT_LT(area, 1.05 * std::numbers::pi * r * r);
        EXPECT_NEAR(drawn->base[l]->print_z, 0.2 * double(l + 1), 1e-9);
        EXPECT_NEAR(drawn->base[l]->height, 0.2, 1e-9);
    }
}

TEST(OrganicBranchDrawingTest, ARootOnTheShelfGetsBottomContacts) {
    // A column standing on the shelf's top (layer 5), away from the column
    // under it, with floor layers.
    OrganicElementLayers elements(12);
    for (int32_t l = 6; l < 12; ++l)
        elements[size_t(l)].push_back(
            organic_element(l, 3, 5, l + 1 < 12 ? std::vector<int32_t>{0} : std::vector<int32_t>{},
                            uint32_t(11 - l)));
    // The shelf fills layers 4 and 5, so a root on layer 6 stands directly on it. The flag,
    // together with two floor layers, is what calls for a bottom contact at the root's layer.
    elements[6][0].rests_on_model = true;
    const auto drawn = organic_draw(elements, organic_t_shape(12), 2);
    ASSERT_NE(drawn->bottom[6], nullptr);
    EXPECT_GT(polygons_signed_area(drawn->bottom[6]->polygons), 0);
    // Layer 5 is the shelf itself. A base there would mean that the root had been dropped into the
    // model.
    EXPECT_EQ(drawn->base[5], nullptr);
}

OrganicElementLayers organic_floating_column(bool hangs_free) {
    // A column from layer 3 up whose root stands on nothing.
    OrganicElementLayers elements(12);
    for (int32_t l = 3; l < 12; ++l)
        elements[size_t(l)].push_back(organic_element(
            l, 40, 40, l + 1 < 12 ? std::vector<int32_t>{0} : std::vector<int32_t>{},
            uint32_t(11 - l)));
    // The effective height is set apart from the distance to the tip, which is 8 layers for this
    // root.
    elements[3][0].effective_height = 20;
    elements[3][0].hangs_free = hangs_free;
    return elements;
}

TEST(OrganicBranchDrawingTest, FloatingRootsDropUntilTheyRest) {
    struct Case {
        const char* name;
        bool hangs_free;
        // Layer of a box right under the column; -1 for none.
        int obstacle_layer;
        int lowest_base;
    };
    for (const Case& c :
         {Case{"free fall to the plate", false, -1, 0},
          Case{"hanging free, to the plate", true, -1, 0}, Case{"stopped above a box", false, 1, 2},
          Case{"box right below: no drop", false, 2, 3}}) {
        SCOPED_TRACE(c.name);
        std::vector<Polygons> outlines(12);
        if (c.obstacle_layer >= 0)
            outlines[size_t(c.obstacle_layer)] = {organic_rect(30, 30, 50, 50)};
        const auto drawn = organic_draw(organic_floating_column(c.hangs_free), outlines, 2);
        for (int l = 0; l < 4; ++l) {
            // The root starts on layer 3. With a box on layer 1 it drops one layer to 2; with a
            // box on layer 2 it stays; with none, bases appear on layers 0 to 3.
            EXPECT_EQ(drawn->base[size_t(l)] != nullptr, l >= c.lowest_base) << "layer " << l;
            // One dropped layer gets no contact; none rests on the box's top.
            EXPECT_EQ(drawn->bottom[size_t(l)], nullptr) << "layer " << l;
        }
    }
}

TEST(OrganicBranchDrawingTest, SameLayersOnOneAndEightThreads) {
    OrganicElementLayers elements(14);
    for (int32_t l = 0; l < 14; ++l) {
        const bool top = l + 1 == 14;
        // The two columns run so close that their discs overlap and have to be merged. On layer 7
        // the centres as placed are about 1.87 mm apart, while both radii are at least 1 mm.
        elements[size_t(l)].push_back(organic_element(
            l, 35 + 0.1 * l, 20, top ? std::vector<int32_t>{} : std::vector<int32_t>{0},
            uint32_t(13 - l)));
        elements[size_t(l)].push_back(organic_element(
            l, 37, 21 + 0.05 * l, top ? std::vector<int32_t>{} : std::vector<int32_t>{1},
            uint32_t(13 - l)));
    }
    const auto run = [&](int threads) {
        // The limit holds only while this object lives, so it must stay in scope through the
        // drawing. It is an upper bound on the threads, not a promise of eight.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        return organic_draw(elements, organic_t_shape(14));
    };
    const auto one = run(1);
    const auto eight = run(8);
    ASSERT_EQ(one->base.size(), eight->base.size());
    for (size_t l = 0; l < one->base.size(); ++l) {
        SCOPED_TRACE(l);
        // Comparing the null state first lets the check below test one pointer and read both.
        ASSERT_EQ(one->base[l] == nullptr, eight->base[l] == nullptr);
        if (one->base[l] != nullptr) {
            EXPECT_EQ(one->base[l]->polygons, eight->base[l]->polygons);
        }
    }
}

} // namespace
} // namespace Plyvex::organic_test
