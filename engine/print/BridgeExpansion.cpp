/*
 * Turns the bridge candidates of a cluster into finished bridges. The costly inputs that do not
 * depend on other bridges are made for all the cluster's layers in parallel; the layers then run
 * one by one upwards, because each takes away what the bridges below it already cover. On a layer,
 * every candidate is clipped to the deep sparse infill, given an angle, stretched to its anchors
 * by build_anchored_bridge_area and trimmed. The result replaces the layer's candidate list, where
 * the layers above read it.
 */
#include "engine/print/BridgeExpansion.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/clipper/ThreadScratch.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/AnchoredBridgeArea.hpp"
#include "engine/print/BridgeAnchorDirection.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/ObjectPassInputs.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <tbb/parallel_invoke.h>

#include <algorithm>

namespace Plyvex {

namespace {

Flow bridging_flow(const RegionLayer& region) {
    return region.flow_for_bridge(FlowRole::InternalSolidInfill, true);
}

// Joins consecutive points only, so a closed outline must repeat its first point at the end to
// keep its last edge.
Lines lines_of(const Polylines& polylines) {
    Lines out;
    for (const Polyline& p : polylines)
        for (size_t k = 0; k + 1 < p.points.size(); ++k)
            out.emplace_back(p.points[k], p.points[k + 1]);
    return out;
}

// By the lower corner of the boxes, x first; beyond two candidates all but
// the first then by distance from the first one's upper corner.
void order_candidates(BridgeCandidates& list) {
    // Sorts boxes with indices rather than the candidates, so that each candidate is moved just
    // once. The order matters: a bridge can take its angle from those before it and loses the
    // expansion area they have used.
    std::vector<std::pair<BoundingBox, size_t>> boxes;
    boxes.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        boxes.emplace_back(extents_of_polygons(list[i].new_polys), i);
    std::sort(boxes.begin(), boxes.end(), [](const auto& l, const auto& r) {
        // The index settles equal corners, which keeps the order the same from run to run.
        const Point& a = l.first.min;
        const Point& b = r.first.min;
        return a.x != b.x ? a.x < b.x : (a.y != b.y ? a.y < b.y : l.second < r.second);
    });
    if (boxes.size() > 2) {
        const Point ref = boxes.front().first.max;
        auto sq = [&ref](const BoundingBox& box) {
            const double dx = double(box.min.x) - ref.x, dy = double(box.min.y) - ref.y;
            return dx * dx + dy * dy;
        };
        std::stable_sort(boxes.begin() + 1, boxes.end(),
                         [&sq](const auto& l, const auto& r) { return sq(l.first) < sq(r.first); });
    }
    BridgeCandidates ordered;
    ordered.reserve(list.size());
    for (const auto& [box, i] : boxes)
        ordered.push_back(std::move(list[i]));
    // The candidates in the old list have been moved from, so the list has to be replaced as a
    // whole.
    list = std::move(ordered);
}

Polygons polygons_of_kinds(const SurfaceSet& set, std::initializer_list<SurfaceType> kinds) {
    Polygons out;
    for (const Surface& s : set.surfaces)
        if (std::find(kinds.begin(), kinds.end(), s.surface_type) != kinds.end()) {
            out.push_back(s.expolygon.contour);
            polygons_append(out, s.expolygon.holes);
        }
    return out;
}

} // namespace

Polygons deep_sparse_infill_area(const PrintObject& object, int32_t layer, float target_height) {
    const LayerPtrs& layers = object.layers();
    // With print_z 2.0 and a target of 0.36 the bottom is 2.0 - 0.324 - 0.0001 = 1.6759: of layers
    // 0.2 apart, the one at 1.8 is read and the one at 1.6 ends the walk.
    const double bottom = layers[size_t(layer)]->print_z - double(target_height * 0.9f) - 0.0001;
    ExPolygons sparse, solid;
    for (int32_t i = layer - 1; i >= 0; --i) {
        const Layer& below = *layers[size_t(i)];
        if (below.print_z < bottom && i < layer - 1)
            break;
        for (const RegionLayer* r : below.layer_regions) {
            const bool sparse_internal = r->region().config().sparse_infill_density.value < 100;
            for (const Surface& s : r->fill_surfaces.surfaces) {
                // Voids count as sparse at any density; Internal surfaces of a region at full
                // density count as solid.
                const bool is_sparse = s.surface_type == SurfaceType::InternalVoid ||
                                       (s.surface_type == SurfaceType::Internal && sparse_internal);
                (is_sparse ? sparse : solid).push_back(s.expolygon);
            }
        }
    }
    // The closings of many layers' surfaces are the costly part: they run side by side.
    ExPolygons closed_sparse, closed_solid;
    // Growing and shrinking by 100 units (0.0001 mm) seals hairline gaps between surfaces of
    // different regions and layers, which would otherwise survive as slivers in the difference.
    const auto close = [](const ExPolygons& e, ExPolygons& out) {
        out = offset_twice_expolygons(clip_union_expolygons(e), 100.f, -100.f);
        ClipperEngine::release_thread_scratch();
    };
    parallel_invoke_whole([&] { close(sparse, closed_sparse); },
                          [&] { close(solid, closed_solid); });
    // Solid in a single visited layer is enough to rule a spot out, so what remains is sparse
    // through the whole depth.
    return clip_diff(closed_sparse, closed_solid);
}

namespace {

// What a candidate layer's expansion reads of the layers as they stand: made
// for every layer of the cluster at once, before the layers run in turn
// upwards (each takes the bridges of those below it).
struct ExpansionInputs {
    // Scaled bridging spacing of the first candidate in sorted order; it sets the offsets shared
    // by the whole layer.
    float spacing = 0;
    // Unscaled depth that must be open below the layer: the first candidate's bridging height
    // times the height factor.
    float target = 0;
    // The deep sparse infill below, before the bridges below are taken out.
    Polygons deep;
    // The layer's internal and internal solid surfaces, closed.
    Polygons expansion;
    // The layer's fill areas, closed.
    Polygons fill;
    // The outlines of the fill areas grown by 1.3 bridging spacings, for each spacing of
    // the layer's candidates (scaled): the part of a candidate's boundary that does not
    // depend on the layers below.
    std::vector<std::pair<float, Polylines>> fill_outlines;
    // The layer's sparse surfaces printed as lightning.
    Polygons lightning;
};

// Needs a non-empty list and sorts it in place. Layers may do this in parallel because each has
// its own list.
ExpansionInputs expansion_inputs(const PrintObject& object, uint64_t index, BridgeCandidates& list,
                                 float height_factor) {
    ExpansionInputs in;
    // Must come first: the front candidate supplies the spacing and the target.
    order_candidates(list);
    const Flow first_flow = bridging_flow(*list.front().region);
    in.spacing = float(scaled_flow_length(first_flow.spacing()));
    in.target = first_flow.height() * height_factor;
    for (const RegionLayer* r : object.layers()[index]->layer_regions) {
        polygons_append(in.expansion,
                        polygons_of_kinds(r->fill_surfaces,
                                          {SurfaceType::Internal, SurfaceType::InternalSolid}));
        for (const ExPolygon& e : r->fill_expolygons) {
            in.fill.push_back(e.contour);
            polygons_append(in.fill, e.holes);
        }
        if (r->region().config().sparse_infill_pattern.value == ipLightning)
            polygons_append(in.lightning,
                            polygons_of_kinds(r->fill_surfaces, {SurfaceType::Internal}));
    }
    // The deep area, the fill and the expansion are made side by side: the layers of a
    // cluster start once the slowest of their inputs is made.
    parallel_invoke_whole(
        [&] { in.deep = deep_sparse_infill_area(object, int32_t(index), in.target); },
        [&] {
            // Closed before the outlines below are made from it, hence in the same task.
            in.fill = grow_then_shrink(in.fill, 100.f, 100.f);
            for (const BridgeCandidate& c : list) {
                const float fsp = float(scaled_flow_length(bridging_flow(*c.region).spacing()));
                // Exact comparison is enough, since equal flows go through the same calculation.
                // The expansion later looks its outline up by this value and counts on finding it.
                if (std::none_of(in.fill_outlines.begin(), in.fill_outlines.end(),
                                 [fsp](const auto& made) { return made.first == fsp; }))
                    in.fill_outlines.emplace_back(
                        fsp, polygons_to_closed_polylines(offset_polygons(in.fill, 1.3f * fsp)));
            }
            ClipperEngine::release_thread_scratch();
        },
        [&] {
            in.expansion = grow_then_shrink(in.expansion, 100.f, 100.f);
            ClipperEngine::release_thread_scratch();
        });
    return in;
}

} // namespace

void expand_bridges_in_cluster(const PrintObject& object, const std::vector<uint64_t>& cluster,
                               CandidatesByLayer& candidates,
                               const InfillLinesByLayer& infill_lines, float height_factor) {
    const LayerPtrs& layers = object.layers();
    std::vector<ExpansionInputs> inputs(cluster.size());
    parallel_for_layers(cluster.size(), 1, [&](size_t position) {
        // at() leaves the map unchanged, so workers can look up their own lists at the same time.
        BridgeCandidates& list = candidates.at(cluster[position]);
        if (!list.empty())
            inputs[position] = expansion_inputs(object, cluster[position], list, height_factor);
    });
    for (size_t position = 0; position < cluster.size(); ++position) {
        const uint64_t index = cluster[position];
        const Layer& layer = *layers[index];
        BridgeCandidates& list = candidates.at(index);
        if (list.empty())
            continue;
        ExpansionInputs& in = inputs[position];
        const float sp = in.spacing;
        Polygons deep = std::move(in.deep);
        const double bottom_z = layer.print_z - double(in.target) - 0.0001;
        Polygons bridged_below;
        // Walks down from the layer just below. Those lists already hold finished bridges, since
        // the cluster runs upwards.
        for (size_t k = position; k-- > 0;) {
            if (layers[cluster[k]]->print_z < bottom_z)
                break;
            for (const BridgeCandidate& c : candidates.at(cluster[k]))
                polygons_append(bridged_below, c.new_polys);
        }
        // The bridges below are removed before growing, so the margin of 1.5 spacings also reaches
        // back over their edges.
        deep = offset_polygons(clip_diff(deep, bridged_below), 1.5f * sp);

        const Polygons& fill = in.fill;
        const Polygons& lightning = in.lightning;
        // The layers of a cluster run one after the other: the core and the
        // anchored expansion, each made from the deep area alone, are made
        // at once. Each side frees its clipping scratch, as a layer pass
        // does: it may run on another worker.
        Polygons expansion;
        Polylines anchors;
        Polygons core;
        tbb::parallel_invoke(
            [&] {
                expansion = clip_intersect(in.expansion, deep);
                // On layer 0 the key wraps round to the largest uint64_t; the test of index then
                // discards whatever the lookup gave.
                if (const auto it = infill_lines.find(index - 1);
                    index > 0 && it != infill_lines.end())
                    anchors = clip_intersect_polylines(it->second, offset_polygons(expansion, -sp));
                ClipperEngine::release_thread_scratch();
            },
            [&] {
                // Deep areas narrower than 9 spacings vanish here (3.6 mm at a spacing of 0.4 mm),
                // and candidates lying only on them are dropped below.
                core = offset_polygons(deep, -4.5f * sp);
                ClipperEngine::release_thread_scratch();
            });
        const Lines anchor_lines = lines_of(anchors);

        BridgeCandidates out;
        out.reserve(list.size());
        for (const BridgeCandidate& c : list) {
            const Flow flow = bridging_flow(*c.region);
            const float fsp = float(scaled_flow_length(flow.spacing()));
            Polygons area = clip_intersect(offset_polygons(c.new_polys, fsp), deep);
            // Each polygon has to reach the core by itself; touching the rim of the deep area is
            // not enough.
            std::erase_if(area,
                          [&core](const Polygon& p) { return clip_intersect(p, core).empty(); });
            // The outer bound of this bridge: its own area plus the expansion that earlier
            // candidates have left over.
            const Polygons limiting = clip_union(area, expansion);
            if (area.empty())
                continue;

            // Copied, because the limits and anchors of this candidate are appended to it. The
            // entry exists for each spacing in the list, so the result is used without a check.
            Polylines boundary = std::find_if(in.fill_outlines.begin(), in.fill_outlines.end(),
                                              [fsp](const auto& made) { return made.first == fsp; })
                                     ->second;
            const Polylines limit_outline =
                polygons_to_closed_polylines(offset_polygons(limiting, 0.3f * fsp));
            boundary.insert(boundary.end(), limit_outline.begin(), limit_outline.end());
            // Sparse lines decide the direction when there are any. Otherwise the outlines do,
            // with ipLine so that no turn for a pattern is added.
            double angle = anchor_lines.empty()
                               ? dominant_anchor_direction(area, lines_of(boundary), ipLine)
                               : dominant_anchor_direction(
                                     area, anchor_lines,
                                     c.region->region().config().sparse_infill_pattern.value);
            // Added only after the angle is chosen, so that the outlines do not vote alongside the
            // sparse lines.
            boundary.insert(boundary.end(), anchors.begin(), anchors.end());
            // Over lightning infill only the boundary within 10 mm of the area may serve as
            // anchor.
            if (!lightning.empty() && !clip_intersect(lightning, area).empty())
                boundary = clip_intersect_polylines(boundary, offset_polygons(area, 10000000.f));
            const Lines boundary_lines = lines_of(boundary);

            Polygons bridge = build_anchored_bridge_area(area, boundary_lines, flow, angle);
            const Polygons near = offset_polygons(bridge, 3 * fsp);
            // A bridge within 3 spacings of a finished one takes over its angle and is built
            // again, so neighbours run the same way; the first match wins.
            for (const BridgeCandidate& done : out)
                if (!clip_intersect(near, done.new_polys).empty()) {
                    angle = done.bridge_angle;
                    bridge = build_anchored_bridge_area(area, boundary_lines, flow, angle);
                    break;
                }
            // Removes strips narrower than 1.5 spacings, then the next step fills gaps narrower
            // than 2: 0.6 and 0.8 mm at a spacing of 0.4 mm.
            bridge = shrink_then_grow(bridge, 0.75f * fsp, 0.75f * fsp);
            bridge = grow_then_shrink(bridge, fsp, fsp);
            // Comes after the closing, which can spill over the bounds.
            bridge = clip_intersect(clip_intersect(bridge, limiting), fill);
            // Keeps the next candidates from expanding over this bridge.
            expansion = clip_diff(expansion, bridge);
            // The source surface is carried along because the write-back finds a bridge's region
            // by that address.
            out.emplace_back(c.source_surface, c.layer_index, std::move(bridge), c.region, angle);
        }
        // From here on the layers above see the expanded bridges instead of the candidates.
        list = std::move(out);
        in = ExpansionInputs();
    }
}

} // namespace Plyvex
