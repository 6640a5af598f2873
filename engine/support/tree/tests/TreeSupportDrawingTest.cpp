// Drawing tree support nodes into layer areas, filling the areas, and the
// generator's driver.

#include "engine/support/tree/TreeSupportDrawing.hpp"
#include "engine/fill/Fill.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/FirstLayerFootprint.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/support/tree/TreeSupportAreaFilling.hpp"
#include "engine/support/tree/TreeSupportLayerPolygons.hpp"
#include "engine/support/tree/tests/TreeSupportStack.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <array>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace Plyvex {
namespace {

using support_test::rect;
using tree_test::mm_point;
using tree_test::TreeDropStack;

// A closed polygon of n points round (x, y), radius r mm.
Polygon ring(double x, double y, double r, size_t n) {
    Polygon p;
    for (size_t k = 0; k < n; ++k) {
        const double t = 2 * std::numbers::pi * double(k) / double(n);
        p.points.push_back(mm_point(x + r * std::cos(t), y + r * std::sin(t)));
    }
    return p;
}

double width_mm(const ExPolygon& area) {
    const BoundingBox box = area.contour.extents();
    return double(box.max.x - box.min.x) * 1e-6;
}

size_t loop_count(const ExtrusionEntitiesPtr& entities) {
    size_t loops = 0;
    for (const ExtrusionEntity* e : entities) {
        if (e->is_collection())
            loops += loop_count(static_cast<const ExtrusionEntityCollection*>(e)->entities);
        else
            loops += e->is_loop() ? 1 : 0;
    }
    return loops;
}

struct DrawnLayer {
    TreeDropStack stack;
    TreeDrawInputs inputs;
    SupportLayer& layer(size_t i) {
        return *stack.object->support_layers()[stack.generator->raft_layers + i];
    }
    void draw(size_t i) {
        inputs = tree_draw_inputs(*stack.generator);
        stack.generator->draw_layer_areas(i, stack.lists, stack.arena, inputs);
    }
};

TEST(TreeSupportDrawing, CircleNodesFollowTheirTemplateRadiusAndBrim) {
    DrawnLayer d;
    TreeSupportNode* node = d.stack.put(6, mm_point(20, 20), 3);
    node->mm_from_tip = 0.2;
    d.draw(6);
    ASSERT_EQ(d.layer(6).base_areas.size(), 1u);
    EXPECT_EQ(d.layer(6).base_areas.front().contour.points.size(), 100u);
    // Near the tip the radius is the 0.5 mm floor.
    EXPECT_NEAR(width_mm(d.layer(6).base_areas.front()), 1.0, 0.01);
    ASSERT_EQ(d.layer(6).area_groups.size(), 1u);
    EXPECT_EQ(d.layer(6).area_groups.front().type, AreaGroup::Base);

    // Far from its tip a node never passes 10 mm.
    node->mm_from_tip = 1000;
    d.layer(6).base_areas.clear();
    d.draw(6);
    ASSERT_EQ(d.layer(6).base_areas.size(), 1u);
    EXPECT_NEAR(width_mm(d.layer(6).base_areas.front()), 20.0, 0.05);

    // Layer 0 without raft, auto brim: 0.5 x 100 layers x 0.2 mm / 2 mm = 5 mm.
    DrawnLayer b;
    b.stack.object->config().tree_support_auto_brim.value = true;
    TreeSupportNode* foot = b.stack.put(0, mm_point(40, 40), 100);
    foot->mm_from_tip = 1 + 1 / std::tan(5 * std::numbers::pi / 180);
    b.draw(0);
    ASSERT_FALSE(b.layer(0).base_areas.empty());
    EXPECT_NEAR(width_mm(b.layer(0).base_areas.front()), 2 * (2 + 5), 0.1);
}

TEST(TreeSupportDrawing, OverAverageOf200NodesCirclesBecomeSquares) {
    TreeDropStack stack;
    stack.generator->avg_node_per_layer = 200;
    EXPECT_EQ(tree_draw_inputs(*stack.generator).circle_template.points.size(), 100u);
    stack.generator->avg_node_per_layer = 201;
    EXPECT_EQ(tree_draw_inputs(*stack.generator).circle_template.points.size(), 4u);
}

TEST(TreeSupportDrawing, PolygonNodesGrowSimpleOverhangsAndDropSmallHoles) {
    struct Case {
        size_t points;
        double width;
    };
    // 100 points: grown by the 0.35 mm xy distance; 101: used as it is.
    for (const Case c : {Case{100, 6 + 0.7}, Case{101, 6}}) {
        DrawnLayer d;
        ExPolygon overhang;
        overhang.contour = ring(20, 20, 3, c.points);
        TreeSupportNode* node = d.stack.put(6, mm_point(20, 20), 3);
        node->kind = TreeSupportNode::PolygonNode;
        node->overhang = &overhang;
        d.draw(6);
        ASSERT_EQ(d.layer(6).base_areas.size(), 1u) << c.points;
        EXPECT_NEAR(width_mm(d.layer(6).base_areas.front()), c.width, 0.02) << c.points;
        EXPECT_TRUE(d.layer(6).area_groups.front().from_polygon_node);
    }
    // Two holes keep the overhang as it is; the 1.9 x 1.9 mm hole is filled,
    // the 1.9 x 2.1 mm one stays.
    DrawnLayer d;
    ExPolygon overhang = rect(10, 10, 30, 30);
    Polygon small = rect(12, 12, 13.9, 13.9).contour;
    Polygon tall = rect(20, 20, 21.9, 22.1).contour;
    small.orient_clockwise();
    tall.orient_clockwise();
    overhang.holes = {small, tall};
    TreeSupportNode* node = d.stack.put(6, mm_point(20, 20), 3);
    node->kind = TreeSupportNode::PolygonNode;
    node->overhang = &overhang;
    d.draw(6);
    ASSERT_EQ(d.layer(6).base_areas.size(), 1u);
    ASSERT_EQ(d.layer(6).base_areas.front().holes.size(), 1u);
    EXPECT_NEAR(double(d.layer(6).base_areas.front().holes.front().extents().extent().y) * 1e-6,
                2.1, 0.01);
}

// The base leaves out, in one difference, the object a layer over it (the z
// gap), the roofs and the roof gaps: a branch under each of them keeps what
// is clear of all of them.
TEST(TreeSupportDrawing, BaseKeepsClearOfTheZGapRoofsAndRoofGaps) {
    // The post, and on layer 7 an island over the first branch.
    std::vector<ExPolygons> slices(TreeDropStack::layer_total, ExPolygons{rect(0, 0, 4, 4)});
    slices[7].push_back(rect(11, 1, 15, 5));
    DrawnLayer d{TreeDropStack(false, slices), {}};
    d.stack.object->config().support_interface_top_layers.value = 2;
    const ExPolygon gap_overhang = rect(20, 11, 23, 13);
    for (const double x : {12., 18., 22.}) {
        TreeSupportNode* node = d.stack.put(6, mm_point(x, x < 20 ? 6 : 12), 10);
        node->mm_from_tip = 4;
    }
    TreeSupportNode* roof = d.stack.put(6, mm_point(18, 7.5), 0);
    roof->roof_layers_left = 2;
    TreeSupportNode* gap = d.stack.put(6, mm_point(21, 12), -1);
    gap->overhang = &gap_overhang;
    d.draw(6);
    const SupportLayer& layer = d.layer(6);
    ASSERT_FALSE(layer.base_areas.empty());
    ASSERT_FALSE(layer.roof_areas.empty());
    const auto shared_area = [&](const ExPolygons& other) {
        double area = 0;
        for (const ExPolygon& piece : clip_intersect_expolygons(layer.base_areas, other))
            area += piece.net_area() * 1e-12;
        return area;
    };
    EXPECT_LT(shared_area(layer.roof_areas), 1e-6);
    EXPECT_LT(shared_area(ExPolygons{gap_overhang}), 1e-6);
    // The island a layer over it grown by the 0.2 mm kept from layers not beside it.
    EXPECT_LT(shared_area(offset_to_expolygons(rect(11, 1, 15, 5), 190000.f)), 1e-6);
    // More than half of three circles of 1 mm radius, the least they have.
    double base_area = 0;
    for (const ExPolygon& piece : layer.base_areas)
        base_area += piece.net_area() * 1e-12;
    EXPECT_GT(base_area, 3 * 0.5 * 3.1) << base_area;
}

// A leaning branch from layer 9 down to layer 1 beside the post, and a node
// no list holds (merged away) on layer 5.
void drawing_put_branch(TreeDropStack& stack) {
    TreeSupportNode* above = nullptr;
    for (size_t l = 10; l-- > 1;) {
        above = stack.put(l, mm_point(10 + 0.3 * double(l), 10), int32_t(9 - l), true, above);
        above->mm_from_tip = 0.2 * double(10 - l);
    }
    stack.put(5, mm_point(12, 12), 4, true, nullptr, false);
}

// The whole drawing lets go of each layer's nodes once the layer is drawn and
// draws every layer as drawing it alone does, on any number of threads.
TEST(TreeSupportDrawing, WholeDrawingReleasesEachLayersNodesAndDrawsAsOneLayerAlone) {
    DrawnLayer alone;
    drawing_put_branch(alone.stack);
    for (size_t l = 0; l < TreeDropStack::layer_total; ++l)
        alone.draw(l);
    for (const size_t threads : {size_t(1), size_t(8)}) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        DrawnLayer whole;
        drawing_put_branch(whole.stack);
        ASSERT_EQ(whole.stack.arena.size(), 10u);
        whole.stack.generator->draw_circles(whole.stack.lists, whole.stack.arena);
        EXPECT_EQ(whole.stack.arena.size(), 0u) << threads;
        for (size_t l = 0; l < TreeDropStack::layer_total; ++l) {
            EXPECT_TRUE(whole.stack.lists[l].empty()) << l;
            EXPECT_EQ(whole.layer(l).base_areas, alone.layer(l).base_areas) << l << ", " << threads;
            EXPECT_DOUBLE_EQ(whole.layer(l).print_z, alone.layer(l).print_z) << l;
        }
        EXPECT_EQ(whole.layer(5).base_areas.size(), 1u);
    }
}

TEST(TreeSupportNodeArena, ReleasesOneLayerAtATime) {
    TreeSupportNodeArena arena;
    TreeSupportNode* low = arena.make(mm_point(0, 0), 0, 2, 0, true, nullptr, 0.6, 0.2);
    arena.make(mm_point(0, 0), 0, 7, 0, true, nullptr, 1.6, 0.2);
    arena.make(mm_point(1, 0), 0, 7, 0, true, nullptr, 1.6, 0.2);
    EXPECT_EQ(arena.size(), 3u);
    arena.release_layer(7);
    EXPECT_EQ(arena.size(), 1u);
    EXPECT_EQ(low->layer_index, 2);
    arena.release_layer(40);
    EXPECT_EQ(arena.size(), 1u);
    EXPECT_THROW(arena.make(mm_point(0, 0), 0, -1, 0, true, nullptr, 0., 0.), InvalidArgument);
    arena.release();
    EXPECT_EQ(arena.size(), 0u);
}

// Thousands of nodes on one layer fill chunk after chunk: none moves or is
// overwritten by a later one, and a layer made anew after its release starts
// afresh.
TEST(TreeSupportNodeArena, NodesStayPutAcrossChunks) {
    TreeSupportNodeArena arena;
    std::vector<TreeSupportNode*> made;
    for (int32_t k = 0; k < 3000; ++k)
        made.push_back(arena.make(Point(k, -k), k, 4, k % 7, k % 2 == 0, nullptr, 1.0, 0.2));
    arena.make(Point(0, 0), 0, 3, 0, true, made.back(), 0.8, 0.2);
    EXPECT_EQ(arena.size(), 3001u);
    for (int32_t k = 0; k < 3000; ++k) {
        ASSERT_EQ(made[size_t(k)]->position, Point(k, -k)) << k;
        EXPECT_EQ(made[size_t(k)]->layers_from_tip, k) << k;
        EXPECT_EQ(made[size_t(k)]->roof_layers_left, k % 7) << k;
        EXPECT_EQ(made[size_t(k)]->reaches_plate, k % 2 == 0) << k;
    }
    arena.release_layer(4);
    EXPECT_EQ(arena.size(), 1u);
    TreeSupportNode* again = arena.make(Point(5, 5), 1, 4, 0, false, nullptr, 1.0, 0.2);
    EXPECT_EQ(again->position, Point(5, 5));
    EXPECT_EQ(arena.size(), 2u);
}

TEST(TreeSupportDrawing, EmptyLayersAreDeletedAndTheRestRelinked) {
    TreeDropStack stack;
    SupportLayerPtrs& layers = stack.object->support_layers();
    const size_t before = layers.size();
    SupportLayer* third = layers[3];
    layers[1]->height = 0;
    layers[2]->height = 0;
    remove_empty_support_layers(*stack.object);
    ASSERT_EQ(layers.size(), before - 2);
    EXPECT_EQ(layers[1], third);
    EXPECT_EQ(third->lower_layer, layers[0]);
    EXPECT_EQ(layers[0]->upper_layer, third);
    EXPECT_EQ(layers.front()->lower_layer, nullptr);
    EXPECT_EQ(layers.back()->upper_layer, nullptr);
}

TEST(TreeSupportDrawing, CarriedHolesStopAfter25Layers) {
    // 0.4 mm support lines, scaled.
    const double width = 400000;
    const ExPolygon below = rect(0, 0, 20, 20);
    const auto hole_of = [](double x0, double y0, double x1, double y1) {
        Polygon h = rect(x0, y0, x1, y1).contour;
        h.orient_clockwise();
        return h;
    };

    // A hole clear of the outlines starts a walk of 25 layers, even when it
    // was carried itself: half a line toward the nearest outline, a quarter
    // line smaller each side.
    const Polygon clear = hole_of(8, 8, 12, 12);
    const HoleShift worn{mm_point(5, 5), mm_point(0.1, 0), 3};
    for (const HoleShift* carried : {static_cast<const HoleShift*>(nullptr), &worn}) {
        ExPolygon area = below;
        const CarriedHole c = carry_hole(clear, carried, width, area);
        EXPECT_TRUE(c.taken && c.started && c.appended);
        EXPECT_EQ(c.shift.layers_left, 25);
        EXPECT_NEAR(std::hypot(double(c.shift.step.x), double(c.shift.step.y)), width / 2, 1);
        ASSERT_EQ(area.holes.size(), 1u);
        EXPECT_NEAR(double(area.holes.front().extents().extent().x) * 1e-6, 3.8, 1e-3);
        EXPECT_TRUE(area.holes.front().has_clockwise_orientation());
    }

    // A hole touching the area below (a corner on its outline) starts
    // nothing and goes on only as a carried hole: 25 more layers, then none.
    const Polygon touching = hole_of(17, 17, 20, 20);
    ExPolygon untouched = below;
    const CarriedHole none = carry_hole(touching, nullptr, width, untouched);
    EXPECT_FALSE(none.taken || none.appended);
    EXPECT_TRUE(untouched.holes.empty());

    HoleShift record{mm_point(5, 5), mm_point(0.1, 0), 25};
    size_t chain = 0;
    for (; chain < 40; ++chain) {
        ExPolygon area = below;
        const CarriedHole c = carry_hole(touching, &record, width, area);
        if (!c.appended) {
            EXPECT_FALSE(c.taken) << "a spent hole leaves the next area to be tried";
            EXPECT_TRUE(area.holes.empty());
            break;
        }
        EXPECT_FALSE(c.started);
        ASSERT_EQ(area.holes.size(), 1u);
        // Moved one step and grown by half a line each side.
        EXPECT_NEAR(double(area.holes.front().extents().extent().x) * 1e-6, 3.4, 1e-3);
        EXPECT_TRUE(area.holes.front().has_clockwise_orientation());
        EXPECT_EQ(c.shift.layers_left, record.layers_left - 1);
        EXPECT_EQ(c.shift.anchor, record.anchor + record.step + record.step);
        record = c.shift;
    }
    EXPECT_EQ(chain, 25u);
    EXPECT_EQ(record.layers_left, 0);

    // An anchor that has walked out of the area ends the walk too.
    ExPolygon area = below;
    const HoleShift outside{mm_point(25, 5), mm_point(0.1, 0), 10};
    EXPECT_FALSE(carry_hole(touching, &outside, width, area).taken);
    EXPECT_TRUE(area.holes.empty());
}

// What closest_vertex_pair reports, from measuring every vertex against
// every hole point: the answer its sorted outlines must give.
struct VertexPairs {
    bool touching = false;
    Point hole_point, area_point, farthest;
    bool operator==(const VertexPairs&) const = default;
};

VertexPairs vertex_pairs_measured_all(const Polygon& hole, const ExPolygon& area,
                                      double threshold) {
    VertexPairs out;
    double best = std::numeric_limits<float>::max();
    double largest = 0;
    Polygons outlines{area.contour};
    outlines.insert(outlines.end(), area.holes.begin(), area.holes.end());
    const auto squared = [](const Point& q, const Point& p) {
        const double dx = double(q.x - p.x), dy = double(q.y - p.y);
        return dx * dx + dy * dy;
    };
    for (const Point& p : hole.points)
        for (const Polygon& outline : outlines) {
            size_t nearest = 0;
            for (size_t i = 1; i < outline.points.size(); ++i)
                if (squared(outline.points[i], p) < squared(outline.points[nearest], p))
                    nearest = i;
            const double d = squared(outline.points[nearest], p) * 1e-12;
            if (d < best) {
                best = d;
                out.hole_point = p;
                out.area_point = outline.points[nearest];
            }
            if (d > largest) {
                largest = d;
                out.farthest = p;
            }
            if (d < threshold) {
                out.touching = true;
                return out;
            }
        }
    return out;
}

// Holes of many points, past the few measured against every vertex: clear
// of the area, touching it late, and beside vertices at equal distances.
TEST(TreeSupportDrawing, ClosestVertexPairsMatchMeasuringEveryVertex) {
    ExPolygon area(ring(0, 0, 20, 400));
    Polygon inner = ring(8, 0, 3, 50);
    inner.orient_clockwise();
    area.holes.push_back(inner);
    // A contour with a long straight side of evenly spaced vertices.
    Polygon comb;
    for (int k = 0; k <= 40; ++k)
        comb.points.push_back(mm_point(-10 + 0.5 * k, -30));
    comb.points.push_back(mm_point(10, 30));
    comb.points.push_back(mm_point(-10, 30));
    const ExPolygon combed(comb);
    // Hole points halfway between two of the comb's vertices, the last nearest.
    Polygon halfway;
    for (int k = 0; k < 40; ++k)
        halfway.points.push_back(mm_point(-9.75 + 0.5 * k, -20 - 0.01 * k));
    const Polygon clear = ring(-8, 0, 2, 60);
    Polygon late = clear;
    // Its 41st point on the area's hole.
    late.points[40] = area.holes.front().points[25];
    const struct {
        const char* name;
        const Polygon& hole;
        const ExPolygon& area;
    } cases[] = {{"clear", clear, area},
                 {"touching late", late, area},
                 {"equal distances", halfway, combed}};
    for (const auto& c : cases) {
        VertexPairs found;
        found.touching = closest_vertex_pair(c.hole, c.area, 0.01, found.hole_point,
                                             found.area_point, found.farthest);
        EXPECT_EQ(found, vertex_pairs_measured_all(c.hole, c.area, 0.01)) << c.name;
    }
    EXPECT_TRUE(vertex_pairs_measured_all(late, area, 0.01).touching);
}

bool same_points(const Polygons& a, const Polygons& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const Polygon& p, const Polygon& q) { return p.points == q.points; });
}

// The islands grown once per drawing give each support layer the polygons of
// growing them on the spot: near and far layers, sharp tails, and a cache
// made for another clearance is passed by.
TEST(TreeSupportDrawing, SharedGrownIslandsClearTheObjectAsGrowingOnTheSpot) {
    // Wide enough not to start as sharp tails; one is made a tail on one layer.
    std::vector<ExPolygons> slices(TreeDropStack::layer_total,
                                   ExPolygons{rect(0, 0, 10, 10), rect(20, 0, 30, 10)});
    TreeDropStack stack(false, slices);
    ASSERT_TRUE(stack.object->layers()[5]->sharp_tails.empty());
    stack.object->layers()[5]->sharp_tails.push_back(rect(20, 0, 30, 10));
    const TreeDrawInputs inputs = tree_draw_inputs(*stack.generator);
    ASSERT_NE(inputs.object_islands, nullptr);
    for (const double gap : {0., 0.2, 0.5})
        for (size_t i = 0; i < TreeDropStack::layer_total; ++i) {
            const SupportLayer& layer =
                *stack.object->support_layers()[stack.generator->raft_layers + i];
            const Polygons direct =
                stack.generator->object_clearance_polygons(layer, gap, gap, 0.35);
            ASSERT_FALSE(direct.empty());
            // Twice: made, then found.
            for (int pass = 0; pass < 2; ++pass)
                EXPECT_TRUE(
                    same_points(direct, stack.generator->object_clearance_polygons(
                                            layer, gap, gap, 0.35, inputs.object_islands.get())))
                    << "layer " << i << " gap " << gap;
            EXPECT_TRUE(
                same_points(stack.generator->object_clearance_polygons(layer, gap, gap, 0.6),
                            stack.generator->object_clearance_polygons(
                                layer, gap, gap, 0.6, inputs.object_islands.get())));
        }
}

// Cropping the clip to each area changes no vertex of the pieces: the same
// as clipping each area with the whole clip and keeping its largest piece,
// also for an area the clip comes nowhere near, which is not clipped at all.
TEST(TreeSupportDrawing, LargestPiecesOfACroppedClipMatchTheWholeClip) {
    // The clipper's own areas, as the drawing's are.
    const ExPolygons subject = clip_union_expolygons(
        ExPolygons{ExPolygon(ring(0, 0, 3, 100)), ExPolygon(ring(20, 0, 2, 100)),
                   ExPolygon(ring(100, -100, 2, 100))});
    ASSERT_EQ(subject.size(), 3u);
    // Across the first area, one cutting the second, and a large ring far
    // away with a hole.
    ExPolygon far(ring(200, 200, 50, 400));
    Polygon hole = ring(200, 200, 10, 50);
    hole.orient_clockwise();
    far.holes.push_back(hole);
    const ExPolygons clip{rect(-1, -5, 0.5, 5), rect(19, -5, 30, 0.3), far};
    ExPolygons whole;
    for (const ExPolygon& area : subject) {
        ExPolygons pieces = clip_diff_expolygons(area, clip);
        ASSERT_FALSE(pieces.empty());
        const auto largest = std::max_element(
            pieces.begin(), pieces.end(),
            [](const ExPolygon& a, const ExPolygon& b) { return a.net_area() < b.net_area(); });
        whole.push_back(*largest);
    }
    const auto same = [&](const ExPolygons& kept) {
        return kept.size() == whole.size() &&
               std::equal(kept.begin(), kept.end(), whole.begin(),
                          [](const ExPolygon& a, const ExPolygon& b) {
                              return a.contour.points == b.contour.points &&
                                     same_points(a.holes, b.holes);
                          });
    };
    EXPECT_TRUE(same(diff_keep_largest(subject, clip)));
    EXPECT_TRUE(same(diff_keep_largest(subject, expolygons_to_polygons(clip))));
}

// The drawing skips the clippings that could only hand its areas back: a
// difference with nothing and an intersection with the bed they lie well
// inside. Run, they give the areas back point for point.
TEST(TreeSupportDrawing, ClippingsSkippedGiveTheAreasBack) {
    ExPolygons circles;
    for (int k = 0; k < 300; ++k)
        circles.emplace_back(ring(8 * std::cos(k * 2.4), 8 * std::sin(k * 2.4) + k * 0.05,
                                  0.8 + (k % 4) * 0.3, 100));
    const ExPolygons areas = clip_union_expolygons(circles);
    ASSERT_FALSE(areas.empty());
    EXPECT_EQ(clip_diff_expolygons(areas, ExPolygons{}), areas);
    EXPECT_EQ(clip_intersect_expolygons(areas, rect(-100, -100, 100, 100).contour), areas);
}

TEST(TreeSupportAreaFilling, NestedLoopsStopWhereTheAreaIsUsedUp) {
    const Flow flow(0.4f, 0.2f, 0.4f, 0.4f, false);
    struct Case {
        ExPolygon area;
        uint64_t count;
        size_t loops;
    };
    const uint64_t all = uint64_t(-1);
    // Under 2.8 spacings (1.12 mm) only the outline; a 4 mm square holds
    // five loops; a count of 2 stops at two.
    for (const Case& c : {Case{rect(0, 0, 1.1, 10), all, 1}, Case{rect(0, 0, 4, 4), all, 5},
                          Case{rect(0, 0, 4, 4), 2, 2}, Case{rect(0, 0, 4, 4), 0, 1}}) {
        ExtrusionEntityCollection out;
        make_nested_loops(out.entities, {c.area}, ExtrusionRole::Support, c.count, flow);
        EXPECT_EQ(loop_count(out.entities), c.loops) << c.count;
    }
    // A flow without spacing cannot inset: the outline alone, never a hang.
    ExtrusionEntityCollection out;
    make_nested_loops(out.entities, {rect(0, 0, 4, 4)}, ExtrusionRole::Support, all,
                      Flow(0.4f, 0.2f, 0.f, 0.4f, false));
    EXPECT_EQ(loop_count(out.entities), 1u);
}

TEST(TreeSupportAreaFilling, FillerFailureOrNoLinesLeavesAnEmptyBox) {
    const Flow flow(0.4f, 0.2f, 0.4f, 0.4f, false);
    std::unique_ptr<Fill> filler = Fill::create_for_pattern(ipZigZag);
    filler->spacing = 0.4;
    filler->angle = 0;
    filler->bounding_box = BoundingBox(Point(-1000000, -1000000), Point(1000000, 1000000));
    ExtrusionEntityCollection out;
    const BoundingBox filled =
        fill_support_area(out.entities, rect(0, 0, 5, 5), *filler, tree_support_fill_params(0.5f),
                          ExtrusionRole::Support, flow);
    EXPECT_TRUE(filled.defined);
    EXPECT_FALSE(out.entities.empty());
    ExtrusionEntityCollection none;
    const BoundingBox empty =
        fill_support_area(none.entities, ExPolygon(), *filler, tree_support_fill_params(0.5f),
                          ExtrusionRole::Support, flow);
    EXPECT_FALSE(empty.defined);
    EXPECT_TRUE(none.entities.empty());
}

// The shrink test answers as the offset does, also where the answer comes
// from the extents, a kept point or refined cells: widths about twice the
// distance, merged branches, a sharp inner corner, an area with a hole, a
// ring, a comb whose rows of cells cross many teeth and run through the
// tips of some, sharp outer corners, a hole's sharp corner either way round,
// slits whose tips the shrink cuts square, and outlines whose dents and
// pinholes the builder drops.
TEST(TreeSupportAreaFilling, ShrinkTestAgreesWithTheOffset) {
    const ExPolygons two = clip_union_expolygons(
        ExPolygons{ExPolygon(ring(0, 0, 3, 100)), ExPolygon(ring(4.5, 0, 3, 100))});
    ASSERT_EQ(two.size(), 1u);
    ExPolygon l_shape(Polygon(Points{mm_point(0, 0), mm_point(20, 0), mm_point(20, 2),
                                     mm_point(2, 2), mm_point(2, 20), mm_point(0, 20)}));
    // A sharp inner corner whose miter reaches far into the area.
    ExPolygon notch(
        Polygon(Points{mm_point(0, 0), mm_point(10, 0), mm_point(10, 10), mm_point(5.3, 10),
                       mm_point(5, 3), mm_point(4.7, 10), mm_point(0, 10)}));
    ExPolygon holed = rect(0, 0, 12, 12);
    holed.holes.push_back(rect(3, 3, 9, 9).contour);
    holed.holes.back().orient_clockwise();
    ExPolygon annulus(ring(0, 0, 8, 100));
    annulus.holes.push_back(ring(0, 0, 5, 100));
    annulus.holes.back().orient_clockwise();
    // 6.4 mm across: the first cells are 0.1 mm for the smaller distances,
    // their centres' rows at 0.05 mm and every 0.1 mm on, as the tips.
    Points comb{mm_point(0, 0), mm_point(6.4, 0), mm_point(6.4, 0.2)};
    for (int k = 7; k >= 0; --k) {
        const double x = 0.4 + 0.8 * k;
        comb.push_back(mm_point(x + 0.1, 0.2));
        comb.push_back(mm_point(x, k % 2 == 0 ? 6.35 : 4.45));
        comb.push_back(mm_point(x - 0.1, 0.2));
    }
    comb.push_back(mm_point(0, 0.2));
    // Sharp outer corners, where the shrink loops through the vertex and
    // makes no join.
    ExPolygon triangle(Polygon(Points{mm_point(0, 0), mm_point(12, 0), mm_point(6, 4)}));
    // A dart-shaped hole whose tip points into the widest part: the hole's
    // outer corner is an inner corner of the area. Holes may run either way.
    ExPolygon darted = rect(0, 0, 12, 12);
    darted.holes.push_back(
        Polygon(Points{mm_point(5.5, 0.6), mm_point(6.5, 0.6), mm_point(6, 5.5)}));
    ExPolygon darted_clockwise = darted;
    darted.holes.back().orient_counter_clockwise();
    darted_clockwise.holes.back().orient_clockwise();
    // A slit into the middle, the outline running in and straight back (a
    // square corner whichever way the builder reads the turn), and a slit
    // two microns wide (a square corner of a sure side). Shrunk by 2.2 mm,
    // only the square cut below the tip keeps points beside it from staying.
    ExPolygon slit(
        Polygon(Points{mm_point(0, 0), mm_point(8.6, 0), mm_point(8.6, 10), mm_point(4.3, 10),
                       mm_point(4.3, 3.8), mm_point(4.3, 10), mm_point(0, 10)}));
    ExPolygon narrow_slit(
        Polygon(Points{mm_point(0, 0), mm_point(8.6, 0), mm_point(8.6, 10), mm_point(4.301, 10),
                       mm_point(4.3, 3.8), mm_point(4.299, 10), mm_point(0, 10)}));
    // Outlines the builder simplifies before a 0.5 mm shrink, which keeps a
    // 1.2 micron sliver of both: a 128-gon 0.6 micron wider than twice the
    // distance, each corner followed by a dent 2.2 microns deep, nearer the
    // corner than the 2.5 microns the builder drops; and a disc of that
    // width around a pinhole whose points all lie that near each other.
    const double dented_r = 0.5006 / std::cos(std::numbers::pi / 128);
    Points dented;
    for (int k = 0; k < 128; ++k) {
        const double t = 2 * std::numbers::pi * k / 128;
        dented.push_back(mm_point(dented_r * std::cos(t), dented_r * std::sin(t)));
        dented.push_back(
            mm_point((dented_r - 0.0022) * std::cos(t), (dented_r - 0.0022) * std::sin(t)));
    }
    ExPolygon pinholed(ring(0, 0, 0.5006 / std::cos(std::numbers::pi / 128), 128));
    pinholed.holes.push_back(
        Polygon(Points{mm_point(0, 0.001), mm_point(0.001, -0.001), mm_point(-0.001, -0.001)}));
    const std::vector<ExPolygon> areas{ExPolygon(ring(0, 0, 3, 100)),
                                       two.front(),
                                       l_shape,
                                       notch,
                                       holed,
                                       annulus,
                                       ExPolygon(Polygon(comb)),
                                       triangle,
                                       darted,
                                       darted_clockwise,
                                       slit,
                                       narrow_slit,
                                       ExPolygon(Polygon(dented)),
                                       pinholed};
    for (size_t a = 0; a < areas.size(); ++a)
        // Distances within a hair of the 3 mm circle's inner radius (2.99926 mm)
        // need cells far finer than the first grid.
        for (const double d : {0.1,  0.3,  0.5,   0.99,  1.4,    1.49, 1.5,  1.51, 2.2, 2.9, 2.97,
                               2.98, 2.99, 2.995, 2.998, 2.9995, 3.0,  3.01, 3.02, 3.2, 4.})
            EXPECT_EQ(shrinks_away(areas[a], d / 1e-6),
                      offset_to_expolygons(areas[a], float(-d / 1e-6)).empty())
                << "area " << a << ", distance " << d;
}

// Merged branches of a tree's base (circles of 100 points, the inner
// corners where they meet) shrunk by about their radius: the answer
// stays the offset's where points beside the joins decide it.
TEST(TreeSupportAreaFilling, ShrinkTestOfMergedBranchesAgreesWithTheOffset) {
    const std::vector<std::vector<std::array<double, 3>>> branches{
        {{0, 0, 4.25}, {3, 0, 4.25}},
        {{0, 0, 4.2}, {2.5, 1.5, 4.3}, {5, 0, 4.25}},
        {{0, 0, 3}, {4, 0, 3}, {4, 4, 3}, {0, 4, 3}},
        {{0, 0, 4.24}, {1.2, 0, 4.24}, {2.4, 0, 4.24}, {3.6, 0.4, 4.24}}};
    for (size_t a = 0; a < branches.size(); ++a) {
        ExPolygons circles;
        double largest = 0;
        for (const auto& [x, y, r] : branches[a]) {
            circles.emplace_back(ring(x, y, r, 100));
            largest = std::max(largest, r);
        }
        const ExPolygons merged = clip_union_expolygons(circles);
        ASSERT_EQ(merged.size(), 1u);
        // Coarse steps, then fine ones about the largest radius.
        std::vector<double> distances;
        for (int k = 0; k <= 16; ++k)
            distances.push_back(2.9 + 0.1 * k);
        for (int k = -5; k <= 5; ++k)
            distances.push_back(largest + 0.01 * k);
        for (const double d : distances)
            EXPECT_EQ(shrinks_away(merged.front(), d / 1e-6),
                      offset_to_expolygons(merged.front(), float(-d / 1e-6)).empty())
                << "branches " << a << ", distance " << d;
    }
}

// A hollow base 4, 7 and 12 mm below its tips, in the slim style with one
// wall: 1, 2 and 1 loops.
TEST(TreeSupportAreaFilling, LightningLinesUnder1mmAreDropped) {
    // 0.9 mm goes; 1.0 mm stays, also when made of two pieces.
    Polylines lines{Polyline(Points{mm_point(0, 0), mm_point(0.9, 0)}),
                    Polyline(Points{mm_point(0, 1), mm_point(1, 1)}),
                    Polyline(Points{mm_point(0, 2), mm_point(0.5, 2), mm_point(0.5, 2.5)}),
                    Polyline(Points{mm_point(0, 3), mm_point(0.3, 3), mm_point(0.3, 3.6)})};
    drop_short_lightning_lines(lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points.front(), mm_point(0, 1));
    EXPECT_EQ(lines[1].points.front(), mm_point(0, 2));
}

TEST(TreeSupportToolpaths, HollowBaseWallsGrowWithTheDistanceFromTheTip) {
    for (const auto& [dist, loops] : {std::pair{4., 1u}, std::pair{7., 2u}, std::pair{12., 1u}}) {
        TreeDropStack stack;
        stack.object->config().support_base_pattern.value = smpHollow;
        stack.object->config().support_style.value = smsTreeSlim;
        stack.object->config().tree_support_wall_count.value = 1;
        stack.generator = std::make_unique<TreeSupportGenerator>(
            *stack.object, stack.object->slicing_parameters());
        SupportLayer& layer = *stack.object->support_layers()[5];
        layer.base_areas = {rect(20, 20, 30, 30)};
        layer.area_groups = {{&layer.base_areas.front(), AreaGroup::Base, dist, false}};
        stack.generator->generate_toolpaths();
        EXPECT_EQ(loop_count(layer.support_fills.entities), loops) << dist;
    }
}

// The flow block is empty until the toolpaths print with it: then the interface flows are the
// support interface filament's at the object's layer height, the first layer the print's.
TEST(TreeSupportToolpaths, SetTheFlowsTheyPrintWith) {
    TreeDropStack stack;
    TreeSupportGenerator& generator = *stack.generator;
    for (const Flow* flow : {&generator.first_layer_flow, &generator.base_flow,
                             &generator.interface_flow, &generator.bottom_interface_flow})
        EXPECT_EQ(flow->width(), 0.f);
    generator.generate_toolpaths();
    const float height = float(generator.slicing_params.layer_height);
    const Flow interface = PrintObject::make_support_interface_flow(*stack.object, height);
    EXPECT_EQ(generator.interface_flow.width(), interface.width());
    EXPECT_EQ(generator.interface_flow.height(), interface.height());
    EXPECT_EQ(generator.bottom_interface_flow.width(), interface.width());
    const Flow first = first_layer_flow(*stack.object->print());
    EXPECT_EQ(generator.first_layer_flow.width(), first.width());
    EXPECT_EQ(generator.first_layer_flow.height(), first.height());
    EXPECT_GT(generator.interface_flow.width(), 0.f);
    // The base flow belongs to the lightning preparation, which a plain base never runs.
    EXPECT_EQ(generator.base_flow.width(), 0.f);
}

TEST(TreeSupportGenerate, NoOverhangsLeaveNoTreeData) {
    TreeDropStack stack;
    TreeSupportGenerator generator(*stack.object, stack.object->slicing_parameters());
    generator.generate();
    EXPECT_FALSE(generator.has_overhangs);
    EXPECT_EQ(generator.ts_data, nullptr);
    for (const SupportLayer* layer : stack.object->support_layers())
        EXPECT_TRUE(layer->support_fills.entities.empty());
}

} // namespace
} // namespace Plyvex
