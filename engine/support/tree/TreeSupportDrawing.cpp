// The drawing stage of the layer-based tree support: every layer's areas in
// parallel, then the passes that need two neighbouring layers (lightning
// preparation or hole fixing); the removal of the layers left empty.

#include "engine/support/tree/TreeSupportDrawing.hpp"

#include "engine/fill/LightningGenerator.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportLayerPolygons.hpp"
#include "engine/support/tree/TreeSupportNode.hpp"
#include "engine/support/tree/TreeSupportNodeArena.hpp"
#include "engine/utils/TranslateText.hpp"

#include <boost/format.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace Plyvex {
namespace {

// A hole is known by its layer, its group and its place among the group's
// holes: the key stays valid while holes are appended below.
using HoleKey = std::tuple<size_t, size_t, size_t>;

// The height limit is the one remove_empty_support_layers deletes by, so the searches for the next
// lower layer step over layers that will not last, as well as over those without groups.
bool has_area_groups(const SupportLayer& layer) {
    return layer.height >= 1e-4 && !layer.area_groups.empty();
}

// Flattens each area to its contour followed by its holes. No outline is turned, so in the flat
// list the direction still tells a hole from a contour.
Polygons contours_and_holes(const ExPolygons& areas) {
    Polygons out;
    for (const ExPolygon& area : areas) {
        out.push_back(area.contour);
        out.insert(out.end(), area.holes.begin(), area.holes.end());
    }
    return out;
}

// The hole shifted and offset as a region (`delta` above 0 grows it), each
// piece clockwise as holes are. Offsets follow orientation: a clockwise
// outline offset as it stands would shrink where it should grow.
Polygons moved_hole(const Polygon& hole, const Point& step, double delta) {
    // The shift comes first, and `delta` is in scaled units like the points. A negative `delta`
    // can leave nothing of a small hole and an offset may give several pieces: callers check for
    // an empty list and use the first piece.
    Polygon moved = hole;
    moved.shift_by(step);
    moved.orient_counter_clockwise();
    Polygons out = offset_polygons(moved, float(delta), JoinType::Square);
    for (Polygon& piece : out)
        piece.orient_clockwise();
    return out;
}

} // namespace

namespace {

// The vertices of an outline sorted by x, to find the nearest to a point
// without measuring them all: the first in the outline's order among the
// nearest, as a walk through all of them finds.
class NearestVertex {
public:
    // Keeps a reference to `points`: the outline must outlive this object and stay unchanged. Only
    // places are sorted, so a place found here indexes the outline itself.
    explicit NearestVertex(const Points& points) : m_points(points), m_order(points.size()) {
        for (size_t i = 0; i < m_order.size(); ++i)
            m_order[i] = uint32_t(i);
        std::sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) {
            // Vertices of equal x are ordered by place, which gives the sort one fixed result.
            return m_points[a].x != m_points[b].x ? m_points[a].x < m_points[b].x : a < b;
        });
    }

    // The nearest vertex's place and its squared distance; the rounded
    // square of the x distance alone already rules out the vertices beyond.
    std::pair<size_t, double> nearest(const Point& p) const {
        // The vertex count stands for "none found" and comes back for an outline without vertices,
        // so a caller must rule that out before using the place.
        size_t best = m_points.size();
        double best_d = std::numeric_limits<double>::max();
        const auto try_vertex = [&](uint32_t i) {
            const double dx = double(m_points[i].x - p.x);
            // Strictly greater, so a vertex that may still tie is measured. Seen from (0, 0) with
            // (3, 4) found, best_d is 25: (5, 0) also gives 25 and wins if its place is lower,
            // while x = 6 gives 36 and ends the walk.
            if (dx * dx > best_d)
                return false;
            const double dy = double(m_points[i].y - p.y);
            const double d = dx * dx + dy * dy;
            if (d < best_d || (d == best_d && i < best)) {
                best_d = d;
                best = i;
            }
            return true;
        };
        // The first vertex whose x is not below p.x splits the order: x distances never shrink
        // going right from it, nor going left from the one before it. That is why each walk may
        // end at its first false.
        const auto start =
            size_t(std::lower_bound(m_order.begin(), m_order.end(), p.x,
                                    [&](uint32_t i, int32_t x) { return m_points[i].x < x; }) -
                   m_order.begin());
        for (size_t k = start; k < m_order.size() && try_vertex(m_order[k]); ++k) {
        }
        // `k-- > 0` tests before it lowers k: the walk begins at start - 1, includes place 0 and
        // does nothing when start is 0. It goes on with the best_d of the first walk, so it often
        // ends early.
        for (size_t k = start; k-- > 0 && try_vertex(m_order[k]);) {
        }
        return {best, best_d};
    }

private:
    const Points& m_points;
    std::vector<uint32_t> m_order;
};

// Hole points measured against every vertex before the outlines are sorted:
// most holes touch their area within the first few.
constexpr size_t unsorted_hole_points = 16;

} // namespace

// Takes the hole's vertices one by one against each outline of the area. The three points cover
// the whole hole only when the result is false; a true result leaves them as they stood when the
// touching pair was met. Distances run from vertex to vertex, not to the edges between.
bool closest_vertex_pair(const Polygon& hole, const ExPolygon& area, double threshold,
                         Point& hole_point, Point& area_point, Point& farthest) {
    double best = std::numeric_limits<float>::max();
    double largest = 0;
    // Per outline of the area, contour first: sorted once needed.
    std::vector<std::optional<NearestVertex>> sorted(1 + area.holes.size());
    size_t visited_points = 0;
    for (const Point& p : hole.points) {
        ++visited_points;
        const auto visit = [&](const Polygon& polygon, size_t outline) {
            // An outline without vertices touches nothing. Leaving here also keeps front() and the
            // place given by nearest() valid.
            if (polygon.points.empty())
                return false;
            const Point* nearest = &polygon.points.front();
            double nearest_d = std::numeric_limits<double>::max();
            // The 17th hole vertex is the first to use the sorted outlines. Both ways choose the
            // same vertex: the plain walk keeps the first of equally near ones, and NearestVertex
            // breaks ties by place.
            if (visited_points > unsorted_hole_points) {
                if (!sorted[outline])
                    sorted[outline].emplace(polygon.points);
                const auto [place, d] = sorted[outline]->nearest(p);
                nearest = &polygon.points[place];
                nearest_d = d;
            } else {
                for (const Point& q : polygon.points) {
                    const double dx = double(q.x - p.x);
                    const double dy = double(q.y - p.y);
                    const double d = dx * dx + dy * dy;
                    if (d < nearest_d) {
                        nearest_d = d;
                        nearest = &q;
                    }
                }
            }
            // From scaled units squared to mm squared, at 1e-6 mm a unit: 100000 units apart is
            // 1e10 squared, hence 0.01. With a threshold of 0.01, vertices must be nearer than 0.1
            // mm to count as touching.
            const double d = nearest_d * 1e-12;
            if (d < best) {
                best = d;
                hole_point = p;
                area_point = *nearest;
            }
            if (d > largest) {
                largest = d;
                farthest = p;
            }
            return d < threshold;
        };
        if (visit(area.contour, 0))
            return true;
        for (size_t h = 0; h < area.holes.size(); ++h)
            if (visit(area.holes[h], h + 1))
                return true;
    }
    return false;
}

// The fresh start is tried first, so a carried hole that lies clear of the outlines begins again
// with 25 layers. When neither case applies, `taken` stays false and fix_holes asks the next area.
CarriedHole carry_hole(const Polygon& hole, const HoleShift* carried, double width,
                       ExPolygon& area) {
    CarriedHole out;
    Point p;
    Point q;
    Point far;
    if (!hole.points.empty() && area.contour.contains_point(hole.points.front(), true) &&
        !closest_vertex_pair(hole, area, 0.01, p, q, far)) {
        // Clear of the area's outlines: a new hole walking toward the nearest one.
        out.taken = true;
        // Set before the shrinking: a hole too small to survive it still ends the search, with
        // nothing appended and no shift to record.
        out.started = true;
        const double dx = double(q.x - p.x);
        const double dy = double(q.y - p.y);
        const double length = std::hypot(dx, dy);
        // Half a width along the unit vector from p to q. For a width of 400000 and a distance of
        // (3000000, 4000000), length is 5000000 and the step (120000, 160000); the inset below is
        // then 100000.
        const Point step = length > 0 ? Point(int32_t(std::lround(dx / length * width / 2)),
                                              int32_t(std::lround(dy / length * width / 2)))
                                      : Point(0, 0);
        Polygons shrunk = moved_hole(hole, step, -width / 4);
        if (!shrunk.empty()) {
            area.holes.push_back(std::move(shrunk.front()));
            out.appended = true;
            out.shift = HoleShift{far, step, 25};
        }
        return out;
    }
    // The count falls by one per carry, from 25 to 0, so a record with 0 left ends the walk here.
    if (carried != nullptr && carried->layers_left >= 1 &&
        area.contour.contains_point(carried->anchor, true)) {
        out.taken = true;
        Polygons grown = moved_hole(hole, carried->step, width / 2);
        if (!grown.empty()) {
            area.holes.push_back(std::move(grown.front()));
            out.appended = true;
            out.shift = HoleShift{carried->anchor + carried->step + carried->step, carried->step,
                                  carried->layers_left - 1};
        }
    }
    return out;
}

// An empty list of points counts as inside.
bool all_points_inside(const Points& points, const Polygon& polygon) {
    return std::all_of(points.begin(), points.end(),
                       [&](const Point& p) { return polygon.contains_point(p, true); });
}

// The drawing finds a support layer at raft_layers plus the object layer's number. Deleting layers
// moves those places, so this must come after the drawing, as in generate. Pointers to deleted
// layers held elsewhere become invalid.
void remove_empty_support_layers(PrintObject& object) {
    SupportLayerPtrs& layers = object.support_layers();
    SupportLayerPtrs kept;
    kept.reserve(layers.size());
    for (SupportLayer* layer : layers) {
        if (layer->height < 1e-4)
            delete layer;
        else
            kept.push_back(layer);
    }
    layers = std::move(kept);
    // Every kept layer is linked anew, since an old link may lead to a deleted one. The two ends
    // get null.
    for (size_t i = 0; i < layers.size(); ++i) {
        layers[i]->lower_layer = i > 0 ? layers[i - 1] : nullptr;
        layers[i]->upper_layer = i + 1 < layers.size() ? layers[i + 1] : nullptr;
    }
}

void TreeSupportGenerator::draw_circles(TreeSupportNodeLists& contact_nodes,
                                        TreeSupportNodeArena& arena) {
    const TreeDrawInputs in = tree_draw_inputs(*this);
    const size_t layer_count = std::min(contact_nodes.size(), object->layers().size());
    // Taken before the drawing, which empties the lists; the passes after it still need to know
    // which layers had nodes.
    std::vector<uint8_t> had_nodes(contact_nodes.size(), 0);
    for (size_t i = 0; i < contact_nodes.size(); ++i)
        had_nodes[i] = contact_nodes[i].empty() ? 0 : 1;
    // The layers run at the same time, so an iteration may empty or release only what belongs to
    // its own layer i. Work that reads a neighbouring layer waits until the loop has returned.
    tbb::parallel_for(tbb::blocked_range<size_t>(0, layer_count, 1),
                      [&](const tbb::blocked_range<size_t>& range) {
                          // From the top down: the first layers, drawn last,
                          // unite the most circles, by then beside few nodes.
                          for (size_t k = range.begin(); k < range.end(); ++k) {
                              const size_t i = layer_count - 1 - k;
                              draw_layer_areas(i, contact_nodes, arena, in);
                              // A layer's drawing reads its own nodes only: the
                              // nodes of the layers drawn go while the others
                              // are drawn, instead of all at the end.
                              std::vector<TreeSupportNode*>().swap(contact_nodes[i]);
                              arena.release_layer(i);
                          }
                      });
    // Lightning is asked first because with_infill is true for it as well. Any other filled base
    // needs no second pass, and a base without infill has its holes carried down.
    if (base_pattern == ipLightning)
        prepare_lightning(had_nodes);
    else if (!with_infill)
        fix_holes(had_nodes, in);
}

// Pairs each drawn layer with the next usable one under it, from the bottom up. `areas` and
// `overhangs` grow together, so one index serves both, and the map leads from the lower layer's
// print_z to it. Canceling ends the loop only: the flow and the generator are still made from what
// was gathered.
void TreeSupportGenerator::prepare_lightning(const std::vector<uint8_t>& had_nodes) {
    const Print& print = *object->print();
    const SupportLayerPtrs& support_layers = object->support_layers();
    std::vector<Polygons> areas;
    std::vector<Polygons> overhangs;
    lightning_layer_by_print_z.clear();
    // From mm to scaled units: a width of 0.4 mm gives -800000, an inset of two line widths.
    const auto shrink = float(-2 * support_extrusion_width / 1e-6);
    for (size_t i = 1; i < had_nodes.size(); ++i) {
        if (print.canceled())
            break;
        const SupportLayer& layer = *support_layers[raft_layers + i];
        if (!had_nodes[i] || !has_area_groups(layer))
            continue;
        size_t n = i;
        // Stops at the nearest usable layer below. If there is none, the last test still lowers n
        // from 0 and it wraps to the largest size_t, which the check after the loop looks for.
        while (n-- > 0 && !has_area_groups(*support_layers[raft_layers + n])) {
        }
        if (n == std::numeric_limits<size_t>::max() || n == 0)
            continue;
        const SupportLayer& below = *support_layers[raft_layers + n];
        // What remains is the lower base, two line widths in from its edge, where the upper
        // layer's base does not cover it.
        overhangs.push_back(contours_and_holes(clip_diff_expolygons(
            offset_to_expolygons(below.base_areas, shrink), layer.base_areas)));
        areas.push_back(contours_and_holes(below.base_areas));
        lightning_layer_by_print_z[below.print_z] = areas.size() - 1;
    }
    base_flow = PrintObject::make_support_flow(*object, float(slicing_params.layer_height));
    const double spacing = base_flow.spacing();
    // A flow spacing of 0.4 mm and a pattern spacing of 2.5 mm give 0.8 / 2.9, about 0.28. The cap
    // takes effect once the pattern spacing is below the flow's.
    const double density =
        std::min(1., 2 * spacing / (spacing + object_config->support_base_pattern_spacing.value));
    lightning_generator = std::make_unique<FillLightning::Generator>(
        *object, areas, overhangs, [] {}, float(density));
}

// Goes from the top down so that a hole appended to layer n is met again among that layer's own
// holes when L gets there, and its key then finds the shift to go on with. The other direction
// would carry each hole one layer only.
void TreeSupportGenerator::fix_holes(const std::vector<uint8_t>& had_nodes,
                                     const TreeDrawInputs& in) {
    const Print& print = *object->print();
    const SupportLayerPtrs& support_layers = object->support_layers();
    const double w = in.support_width / 1e-6;
    std::map<HoleKey, HoleShift> shifts;
    // L is tested before it is lowered: the body runs from the last layer to layer 1, and not at
    // all for fewer than two layers.
    for (size_t L = had_nodes.size(); L-- > 1;) {
        if (print.canceled())
            break;
        print.report_status(
            66, boost::str(boost::format(translate_text("Support: fix holes at layer %1%")) % L));
        SupportLayer& layer = *support_layers[raft_layers + L];
        if (!had_nodes[L] || !has_area_groups(layer))
            continue;
        size_t n = L;
        while (n-- > 0 && !has_area_groups(*support_layers[raft_layers + n])) {
        }
        if (n == std::numeric_limits<size_t>::max())
            continue;
        SupportLayer& below = *support_layers[raft_layers + n];
        for (size_t g = 0; g < layer.area_groups.size(); ++g) {
            const AreaGroup& group = layer.area_groups[g];
            if (group.type != AreaGroup::Base)
                continue;
            // The reference to the hole stays valid through the loop below, because holes are
            // appended to the lower layer's areas, not to this one's.
            for (size_t h = 0; h < group.area->holes.size(); ++h) {
                const Polygon& hole = group.area->holes[h];
                const HoleKey key{L, g, h};
                const auto known = shifts.find(key);
                for (size_t b = 0; b < below.area_groups.size(); ++b) {
                    ExPolygon& area = *below.area_groups[b].area;
                    // Built before carry_hole appends, when the number of holes is the place the
                    // new one will get: with holes 0 and 1 present, the key says 2.
                    const HoleKey below_key{n, b, area.holes.size()};
                    const CarriedHole carried =
                        carry_hole(hole, known != shifts.end() ? &known->second : nullptr, w, area);
                    if (carried.appended && carried.started)
                        shifts.try_emplace(below_key, carried.shift);
                    else if (carried.appended)
                        shifts[below_key] = carried.shift;
                    // The first area that answers ends the search. A hole no area answers for is
                    // not carried further.
                    if (carried.taken)
                        break;
                }
                // Done for every hole of a base group, whether or not it was carried down.
                fill_hole_with_roof(layer, hole);
            }
        }
    }
}

// Only the first roof whose contour lies wholly in the hole is grown; the call ends with it.
void TreeSupportGenerator::fill_hole_with_roof(SupportLayer& layer, const Polygon& hole) {
    for (ExPolygon& roof : layer.first_roof_areas) {
        if (!all_points_inside(roof.contour.points, hole))
            continue;
        Polygon copy = hole;
        // The hole's outline is turned to wind like the roof's, so that the union adds the two
        // regions instead of setting one against the other.
        if (path_is_counter_clockwise(roof.contour.points) !=
            path_is_counter_clockwise(copy.points))
            std::reverse(copy.points.begin(), copy.points.end());
        const Polygons joined = clip_union(Polygons{roof.contour, copy});
        if (!joined.empty())
            roof.contour = joined.front();
        // Grown, it keeps every clearance of the object, the z gaps too.
        ExPolygons rest = clip_diff_expolygons(
            clip_diff_expolygons(
                roof, object_clearance_polygons(layer, slicing_params.object_to_support_gap,
                                                slicing_params.support_to_object_gap,
                                                ts_data->xy_distance())),
            layer.roof_areas);
        if (!rest.empty())
            roof = std::move(rest.front());
        return;
    }
}

} // namespace Plyvex
