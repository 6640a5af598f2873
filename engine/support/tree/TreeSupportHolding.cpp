// Tree support held from below: what a support layer prints over nothing of
// the layer under it (nor over the object within the bottom gap) gets a base
// area under it on that layer, and so on down until something holds it. A
// roof or a branch whose own branch below merged into another, or ended,
// would otherwise start in mid-air.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/ops/SurelyOverlapping.hpp"
#include "engine/geometry/ops/WithinReach.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/support/tree/HolesClosedByGrowth.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace Plyvex {
namespace {

// Lines bridge gaps between held places this far on both sides of them.
constexpr float bridge_reach = 1500000.f;
// A piece held somewhere bridges to this far from where it is held (well
// short of half the printer's stock 10 mm bridges, as a bridge may curve).
constexpr float bridge_span = 4000000.f;
// The longest stretch of outline with nothing under it between two held
// places, scaled.
constexpr double bridge_stretch = 6000000.;
// What a bridge span's growth is given beyond its own reach, scaled.
constexpr double bridge_margin = 500000.;
// What the growth may fall short of its span by, scaled: the points its
// builder drops (a two-hundredth of the span) and its rounding, with room.
constexpr double span_rounding = 100000.;

void append(Polygons& to, const Polygons& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// The polygons cropped to the points' box: the same clip within it.
Polygons near_box(const Polygons& polygons, const Points& points) {
    BoundingBox box(points);
    box.inflate(scaled_geometry_epsilon);
    return crop_polygons_to_box(polygons, box);
}

// What a layer prints, piece by piece as the opening unites it, what of it
// holds what lies on it (its areas, gaps up to twice the bridge reach closed,
// a line width beyond), what of the object holds what it prints from under,
// and where support may not go.
struct HeldLayer {
    ExPolygons printed;
    Polygons holding;
    Polygons on_object;
    Polygons keep_out;
};

// Whether every outline reaching the lowest height runs counter-clockwise:
// the growth then keeps every outline's own orientation.
bool lowest_run_counter_clockwise(const Polygons& polygons) {
    int32_t lowest = 0;
    bool any = false;
    for (const Polygon& polygon : polygons)
        for (const Point& p : polygon.points)
            if (!any || p.y < lowest) {
                lowest = p.y;
                any = true;
            }
    return std::all_of(polygons.begin(), polygons.end(), [&](const Polygon& polygon) {
        return std::none_of(polygon.points.begin(), polygon.points.end(),
                            [&](const Point& p) { return p.y == lowest; }) ||
               polygon.signed_area() > 0;
    });
}

// Whether the free part lies within the bridge span of what holds it. Only
// the holding outlines whose boxes come near the part's are grown, and only
// their stretches near it: the rest, grown, stays away from it (a miter join
// of limit 3 reaches three spans out, inside the margin). An outline's hole
// comes with the outline round it, so an outline still decides the
// orientation; where cropping would leave a hole lowest, the outlines are
// grown whole. Growing each layer's whole holding outlines took most of this
// step's time; the outlines that run round a layer's support, grown whole,
// brought four times the points needed.
bool within_bridge_span(const ExPolygon& free, const Polygons& holds_it,
                        const BoundingBoxes& boxes) {
    // Most free parts are slivers beside what holds them, well within the
    // span of its edges: those need no growth.
    if (within_reach(free, holds_it, boxes, bridge_span - span_rounding))
        return true;
    BoundingBox near(free.contour.points);
    near.inflate(3. * bridge_span + bridge_margin);
    Polygons close;
    for (size_t i = 0; i < holds_it.size(); ++i)
        if (boxes_overlap(boxes[i], near))
            close.push_back(holds_it[i]);
    Polygons cropped = crop_polygons_to_box(close, near);
    if (!lowest_run_counter_clockwise(cropped))
        cropped = std::move(close);
    return clip_diff(free, near_box(offset_polygons(without_holes_closed_by(cropped, bridge_span),
                                                    bridge_span),
                                    free.contour.points))
        .empty();
}

// What of `above` the layer under it leaves on nothing. A piece held
// somewhere bridges the spans between where it is held, as long as they stay
// short: a part far from any of them, or one with a long stretch of outline,
// needs holding; a piece held nowhere needs holding whole. Grown by `width`.
Polygons unheld(const HeldLayer& above, const Polygons& holds_it, float width) {
    Polygons needed;
    BoundingBoxes holding_boxes;
    for (const ExPolygon& piece : above.printed) {
        // A layer has many pieces and its holding outlines are long: each
        // piece meets only those near it.
        const Polygons holds_piece = near_box(holds_it, piece.contour.points);
        // Most pieces stand wholly on what holds them and leave nothing free:
        // whether a piece is held anywhere is asked only of the rest.
        const ExPolygons free_parts = clip_diff_expolygons(piece, holds_piece);
        if (free_parts.empty())
            continue;
        if (!surely_overlapping(piece, free_parts) && clip_intersect(piece, holds_piece).empty()) {
            append(needed, offset_polygons(piece, width));
            continue;
        }
        for (const ExPolygon& free : free_parts) {
            double outline = free.contour.perimeter();
            for (const Polygon& hole : free.holes)
                outline += hole.perimeter();
            if (holding_boxes.empty())
                for (const Polygon& holding : holds_it)
                    holding_boxes.push_back(BoundingBox(holding.points));
            // Half the outline stands for the longest stretch between two held places.
            if (outline > 2 * bridge_stretch || !within_bridge_span(free, holds_it, holding_boxes))
                append(needed, offset_polygons(free, width));
        }
    }
    return needed;
}

} // namespace

void TreeSupportGenerator::hold_from_below() {
    SupportLayerPtrs& layers = object->support_layers();
    std::vector<SupportLayer*> used;
    std::vector<size_t> object_layer_of;
    for (size_t k = raft_layers; k < layers.size(); ++k)
        if (layers[k]->height >= 1e-4) {
            used.push_back(layers[k]);
            object_layer_of.push_back(k - raft_layers);
        }
    if (used.size() < 2 || !ts_data)
        return;
    const auto width = float(toolpath_width() / 1e-6);
    const LayerPtrs& object_layers = object->layers();
    const double bottom_gap = slicing_params.object_to_support_gap;

    // The object layers each support layer above the first stands over, the
    // first and one past the last: neighbouring support layers share some,
    // so each is grown once. What the first layer stands over holds nothing
    // that is asked about.
    std::vector<std::pair<size_t, size_t>> object_range(used.size());
    std::vector<char> object_needed(object_layers.size(), 0);
    for (size_t u = 1; u < used.size(); ++u) {
        const double bottom = used[u]->print_z - used[u]->height;
        auto it = std::lower_bound(object_layers.begin(), object_layers.end(),
                                   bottom - bottom_gap - used[u]->height - 1e-4,
                                   [](const Layer* l, double z) { return l->print_z < z; });
        const size_t first = size_t(it - object_layers.begin());
        while (it != object_layers.end() && (*it)->print_z <= bottom + 1e-4)
            object_needed[size_t(it++ - object_layers.begin())] = 1;
        object_range[u] = {first, size_t(it - object_layers.begin())};
    }
    std::vector<Polygons> grown_object(object_layers.size());
    tbb::parallel_for(size_t(0), object_layers.size(), [&](size_t k) {
        if (object_needed[k])
            grown_object[k] = offset_polygons(object_layers[k]->sliced_polygons, width);
    });

    std::vector<HeldLayer> held_layers(used.size());
    tbb::parallel_for(size_t(0), used.size(), [&](size_t u) {
        const SupportLayer& layer = *used[u];
        HeldLayer& h = held_layers[u];
        // What prints of the areas: a strip narrower than a line gets none.
        Polygons areas;
        for (const AreaGroup& group : layer.area_groups) {
            areas.push_back(group.area->contour);
            append(areas, group.area->holes);
        }
        h.printed = offset_to_expolygons(offset_polygons(areas, -0.5f * width), 0.5f * width);
        // Nothing lies on the top layer.
        if (u + 1 < used.size())
            h.holding = offset_polygons(
                offset_polygons(
                    offset_polygons(
                        without_holes_closed_by(expolygons_to_polygons(h.printed), bridge_reach),
                        bridge_reach),
                    -bridge_reach),
                width);
        for (size_t k = object_range[u].first; k < object_range[u].second; ++k)
            append(h.on_object, grown_object[k]);
    });
    grown_object = std::vector<Polygons>();
    // What each layer leaves of its own on nothing of the layer under it.
    std::vector<Polygons> holds_it(used.size());
    std::vector<Polygons> needed(used.size());
    tbb::parallel_for(size_t(1), used.size(), [&](size_t u) {
        holds_it[u] = held_layers[u - 1].holding;
        append(holds_it[u], held_layers[u].on_object);
        needed[u] = unheld(held_layers[u], holds_it[u], width);
    });

    // Where support may not go is asked for only on the layers given areas:
    // those under a layer that needs holding are known now, the rest only
    // once the layers above have passed theirs down.
    std::vector<char> keep_out_made(used.size(), 0);
    const auto make_keep_out = [&](size_t u) {
        HeldLayer& h = held_layers[u];
        h.keep_out =
            object_clearance_polygons(*used[u], slicing_params.object_to_support_gap,
                                      slicing_params.support_to_object_gap, ts_data->xy_distance());
        append(h.keep_out, expolygons_to_polygons(h.printed));
        if (object_config->support_on_build_plate_only.value)
            append(h.keep_out, object_footprint_below(object_layer_of[u]));
        keep_out_made[u] = 1;
    };
    tbb::parallel_for(size_t(1), used.size(), [&](size_t u) {
        if (!needed[u].empty())
            make_keep_out(u - 1);
    });

    // From the top down, the areas given to a layer to hold what lies on it
    // must be held in turn by the layer under it.
    std::vector<ExPolygons> added(used.size());
    for (size_t u = used.size(); u-- > 1;) {
        if (object->print()->canceled())
            return;
        Polygons need = std::move(needed[u]);
        if (!added[u].empty())
            append(need, clip_diff(added[u], holds_it[u]));
        if (need.empty())
            continue;
        if (!keep_out_made[u - 1])
            make_keep_out(u - 1);
        added[u - 1] = clip_intersect_expolygons(
            clip_diff_expolygons(clip_union(need), held_layers[u - 1].keep_out), bed_outline);
    }

    for (size_t u = 0; u < used.size(); ++u) {
        if (added[u].empty())
            continue;
        SupportLayer& layer = *used[u];
        // The groups point into the area lists: they are listed again once the
        // new areas are in.
        std::vector<AreaGroup> groups = std::move(layer.area_groups);
        layer.area_groups.clear();
        double base_top = 0;
        bool polygon_node = false;
        for (const AreaGroup& group : groups)
            if (group.type == AreaGroup::Base) {
                base_top = group.dist_to_top;
                polygon_node = group.from_polygon_node;
            }
        layer.base_areas.insert(layer.base_areas.end(), added[u].begin(), added[u].end());
        for (ExPolygon& area : layer.base_areas)
            layer.area_groups.push_back({&area, AreaGroup::Base, base_top, polygon_node});
        for (const AreaGroup& group : groups)
            if (group.type != AreaGroup::Base)
                layer.area_groups.push_back(group);
    }
}

} // namespace Plyvex
