/*
 * Finds internal solid infill that lies over sparse infill and turns it into internal bridges.
 * Candidates are found for each layer against the one below, then the lightning infill, octrees
 * and sparse lines they rest on are made by the stages passed in. Nearby layers are grouped into
 * clusters, which expand in parallel, and only then are the results written back into the fill
 * surfaces. Candidates point at the surfaces they came from, so those must keep their addresses
 * until the write-back.
 */
#include "engine/print/BridgeOverInfill.hpp"

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/BridgeExpansion.hpp"
#include "engine/print/InfillClosings.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/ObjectPassInputs.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/TextFiles.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

#include <tbb/task_arena.h>

namespace Plyvex {

namespace {

// Share of the bridging height that has to be open below a bridge; handed on to the expansion of
// each cluster.
constexpr float height_factor = 0.9f;

int32_t solid_spacing(const RegionLayer& r) {
    return scaled_flow_length(r.flow(FlowRole::InternalSolidInfill).spacing());
}

// The candidates of layer l (l > 0), in region and surface order.
BridgeCandidates find_candidates(const LayerPtrs& layers, size_t l, InternalBridgeFilter filter,
                                 InfillClosings& closings) {
    BridgeCandidates found;
    const Layer& layer = *layers[l];
    const Layer& lower = *layers[l - 1];
    if (layer.layer_regions.empty())
        return found;
    // Only internal solid surfaces become candidates; the layer below
    // matters only near them.
    BoundingBox near_solid;
    // Kept apart from the box so that a layer without internal solid leaves before any clipping is
    // done.
    bool any_solid = false;
    for (const RegionLayer* r : layer.layer_regions)
        for (const Surface& s : r->fill_surfaces.surfaces)
            if (s.surface_type == SurfaceType::InternalSolid) {
                any_solid = true;
                for (const Point& p : s.expolygon.contour.points)
                    near_solid.include(p);
            }
    if (!any_solid)
        return found;
    const double sp = solid_spacing(*layer.layer_regions.front());
    // The margin in spacings by which the unsupported area is drawn in and the solid below it
    // widened; 3 makes fewer surfaces count as unsupported.
    const double factor = filter == ibfDisabled ? 3 : 1;
    // An outline of the layer below farther than every offset below can
    // carry it (a miter reaches three times the distance) changes nothing
    // near the surfaces.
    near_solid.inflate(3. * (200. + (2. * factor + 2.) * sp) + 1000000.);
    const auto append_near = [&near_solid](Polygons& into, const ExPolygon& region) {
        if (boxes_overlap(region.contour.extents(), near_solid))
            polygons_append(into, expolygon_to_polygons(region));
    };
    Polygons unsupported, solid;
    for (const RegionLayer* r : lower.layer_regions) {
        for (const ExPolygon& region : r->fill_expolygons)
            append_near(unsupported, region);
        // At full density even Internal surfaces carry the layer above, so they go to the solid
        // side.
        const bool dense = r->region().config().sparse_infill_density.value == 100;
        for (const Surface& s : r->fill_surfaces.surfaces)
            if (dense || s.surface_type != SurfaceType::Internal)
                append_near(solid, s.expolygon);
    }
    unsupported = closings.take(l - 1, unsupported);
    // The first offset drops solid strips narrower than 2 spacings, which are too thin to count as
    // support. The second restores the rest and widens it by `factor` spacings: at 0.4 mm and
    // factor 1 a 0.7 mm strip disappears, while a wide area ends 0.4 mm further out.
    solid = offset_polygons(offset_polygons(solid, float(-sp)), float((factor + 1) * sp));
    unsupported = clip_diff(offset_polygons(unsupported, float(-factor * sp)), solid);
    // A surface whose box meets no unsupported outline's box shares no area
    // with them: its intersection is empty without clipping.
    std::vector<BoundingBox> unsupported_boxes;
    unsupported_boxes.reserve(unsupported.size());
    for (const Polygon& p : unsupported)
        unsupported_boxes.push_back(p.extents());
    const auto may_meet_unsupported = [&unsupported_boxes](const ExPolygon& region) {
        const BoundingBox box = region.contour.extents();
        return std::any_of(unsupported_boxes.begin(), unsupported_boxes.end(),
                           [&box](const BoundingBox& b) { return boxes_overlap(b, box); });
    };

    for (const RegionLayer* r : layer.layer_regions)
        for (const Surface& s : r->fill_surfaces.surfaces) {
            if (s.surface_type != SurfaceType::InternalSolid)
                continue;
            const Polygons outline = expolygon_to_polygons(s.expolygon);
            const Polygons u = may_meet_unsupported(s.expolygon)
                                   ? clip_intersect(outline, unsupported)
                                   : Polygons();
            Polygons polys;
            // Without the filter the grown area is neither tested for size nor clipped to its
            // surface; a surface with nothing unsupported still yields a candidate, with no
            // polygons.
            if (filter == ibfNoFilter) {
                polys = offset_polygons(u, float(4 * sp));
            } else {
                if (u.empty())
                    continue;
                const double area_s = polygons_signed_area(outline);
                const double area_u = polygons_signed_area(u);
                // A surface that is unsupported throughout is kept whatever its size. One that is
                // partly supported needs more than 9 squared spacings without support, which is
                // 1.44 mm^2 at 0.4 mm.
                const bool partly = area_u < area_s - 0.0001;
                if (partly && area_u <= 9 * sp * sp)
                    continue;
                Polygons w = clip_intersect(outline, offset_polygons(u, float(4 * sp)));
                // Takes in the medium leftovers of the surface too, so that they do not stay
                // behind as small solid patches: at a spacing of 0.4 mm those between 0.16 and 4.8
                // mm^2. Holes have a negative area and fail the first test. The range is computed
                // once, so adding to w does not disturb the loop.
                for (Polygon& piece : clip_diff(outline, offset_polygons(w, float(sp)))) {
                    const double a = piece.signed_area();
                    if (a > sp * sp && a < sp * 12000000)
                        w.push_back(std::move(piece));
                }
                polys = clip_intersect(grow_then_shrink(w, 100.f, 100.f), s.expolygon);
            }
            // Keeps the address of the surface; write_back later uses it to find the region a
            // bridge belongs to. The angle is set during expansion.
            found.emplace_back(&s, int32_t(l), std::move(polys), r, 0.0);
        }
    return found;
}

} // namespace

std::vector<std::vector<uint64_t>> cluster_bridge_layers(const LayerPtrs& layers,
                                                         const CandidatesByLayer& candidates) {
    // The map is sorted, so the keys rise and each cluster lists its layers from the bottom up, as
    // the expansion requires.
    std::vector<uint64_t> keys;
    for (const auto& [l, list] : candidates)
        keys.push_back(l);
    std::vector<Polygons> covered(keys.size());
    parallel_for_layers(keys.size(), 1, [&](size_t k) {
        Polygons boxes;
        for (const BridgeCandidate& c : candidates.at(keys[k])) {
            BoundingBox box = extents_of_polygons(c.new_polys);
            // Boxes widened by 7 mm stand in for the bridges, which have not been expanded yet;
            // layers whose widened boxes stay apart can be handled independently.
            box.inflate(7000000);
            boxes.push_back(box.to_polygon());
        }
        covered[k] = clip_union(boxes);
    });
    std::vector<std::vector<uint64_t>> clusters;
    size_t last = 0;
    for (size_t k = 0; k < keys.size(); ++k) {
        const Layer& layer = *layers[keys[k]];
        // A layer with candidates has at least one region, since find_candidates returns early
        // without one.
        const float h = layer.layer_regions.front()
                            ->flow_for_bridge(FlowRole::InternalSolidInfill, true)
                            .height();
        // Compares with the previous candidate layer only. At a bridging height of 0.4 a layer at
        // 2.0 reaches down to about 1.64: a previous layer at 1.8 may share its cluster, one at
        // 1.6 may not. The empty test comes first because there is no previous layer for the first
        // key.
        const bool fresh =
            clusters.empty() ||
            layer.print_z - double(h * 0.9f) - 0.0001 > layers[keys[last]]->print_z ||
            clip_intersect(covered[last], covered[k]).empty();
        if (fresh)
            clusters.emplace_back();
        // Each layer goes into exactly one cluster, which is what lets clusters run at the same
        // time without locks.
        clusters.back().push_back(keys[k]);
        last = k;
    }
    return clusters;
}

namespace {

// Layer l's Internal and InternalSolid surfaces cut around its bridges, the
// bridges added, and the rims of the bridges above made solid near the fill
// boundary.
void write_back(const Layer& layer, const BridgeCandidates* own, const BridgeCandidates* above) {
    // Either list may be null. Everything is computed from the old surfaces first and they are
    // replaced at the end.
    Polygons cut;
    if (own)
        for (const BridgeCandidate& c : *own)
            polygons_append(cut, c.new_polys);
    Polygons rims;
    // Reads only the polygons of the bridges above and the flow of their region, never their
    // source surfaces: the layer above may be rewritten by another worker at this moment.
    if (above)
        for (const BridgeCandidate& c : *above)
            polygons_append(
                rims, clip_diff(c.new_polys,
                                offset_polygons(c.new_polys, float(-solid_spacing(*c.region)))));
    // The fill boundary's band matters only where rims meet it; without rims
    // nothing is added and the band is not made.
    const auto rims_near_edge = [&rims](const RegionLayer& r) {
        if (rims.empty())
            return ExPolygons();
        // The grown outline less its own shrunken copy leaves a band about one spacing wide along
        // the fill boundary.
        Polygons edge =
            expolygons_to_polygons(offset_to_expolygons(r.fill_surfaces.surfaces, 10.f));
        edge = clip_diff(edge, offset_polygons(edge, float(-solid_spacing(r))));
        return clip_intersect_expolygons(rims, edge);
    };
    for (RegionLayer* r : layer.layer_regions) {
        const ExPolygons extra = rims_near_edge(*r);

        // Sparse infill gives way both to the bridges and to the solid rims, so the three do not
        // overlap.
        ExPolygons internal = clip_diff_expolygons(
            clip_diff(r->fill_surfaces.select_by_type(SurfaceType::Internal), cut), extra);
        Surfaces bridges;
        const SurfacesPtr solid_surfaces =
            r->fill_surfaces.select_by_type(SurfaceType::InternalSolid);
        if (own)
            for (const BridgeCandidate& c : *own) {
                // Matched by address: a bridge belongs to the region that still holds its source
                // surface, and is skipped in the others.
                if (std::find(solid_surfaces.begin(), solid_surfaces.end(), c.source_surface) ==
                    solid_surfaces.end())
                    continue;
                for (ExPolygon& e : clip_union_expolygons(c.new_polys, ops::FillRule::NonZero)) {
                    // The bridge inherits the layer settings of the surface it replaces, so these
                    // must be read before that surface is removed.
                    Surface& b = bridges.emplace_back(SurfaceType::InternalBridge, std::move(e));
                    b.thickness = c.source_surface->thickness;
                    b.thickness_layers = c.source_surface->thickness_layers;
                    b.extra_perimeters = c.source_surface->extra_perimeters;
                    b.bridge_angle = c.bridge_angle;
                }
            }
        ExPolygons solid = surface_pointers_to_expolygons(solid_surfaces);
        solid.insert(solid.end(), extra.begin(), extra.end());
        // The rims are cut by this layer's own bridges as well, so a bridge wins over solid
        // infill. Growing by 10 units makes the solid slightly overlap its neighbours.
        solid = offset_to_expolygons(clip_diff(solid, cut), 10.f);

        // Ends the life of the old surfaces: solid_surfaces and the source pointers of this
        // layer's candidates must not be followed after this. Surfaces of other types stay.
        r->fill_surfaces.remove_types({SurfaceType::InternalSolid, SurfaceType::Internal});
        Surfaces& out = r->fill_surfaces.surfaces;
        surfaces_append_moved(out, std::move(internal), SurfaceType::Internal);
        out.insert(out.end(), std::make_move_iterator(bridges.begin()),
                   std::make_move_iterator(bridges.end()));
        surfaces_append_moved(out, std::move(solid), SurfaceType::InternalSolid);
    }
}

// A candidate layer's surfaces as the lightning generator is to see them: the
// sparse infill within reach of the layer's candidates counts as solid.
std::vector<Surfaces> surfaces_seen_as_solid(const Layer& layer, const BridgeCandidates& list) {
    std::vector<Surfaces> out;
    out.reserve(layer.layer_regions.size());
    for (RegionLayer* r : layer.layer_regions) {
        // A copy, so the layer itself stays as it is until the views are swapped in.
        SurfaceSet view = r->fill_surfaces;
        ExPolygons sparse =
            surface_pointers_to_expolygons(view.select_by_type(SurfaceType::Internal));
        if (!sparse.empty()) {
            ExPolygons solid =
                surface_pointers_to_expolygons(view.select_by_type(SurfaceType::InternalSolid));
            for (const BridgeCandidate& c : list)
                if (c.region == r) {
                    // Sparse infill within 3 mm of a candidate of the same region is turned solid.
                    const ExPolygons reach =
                        clip_intersect_expolygons(sparse, offset_polygons(c.new_polys, 3000000.f));
                    solid.insert(solid.end(), reach.begin(), reach.end());
                }
            solid = offset_to_expolygons(solid, 10.f);
            // Taken after the solid has grown, so that the two kinds do not overlap.
            sparse = clip_diff_expolygons(sparse, solid);
            view.remove_types({SurfaceType::InternalSolid, SurfaceType::Internal});
            surfaces_append_moved(view.surfaces, std::move(solid), SurfaceType::InternalSolid);
            surfaces_append_moved(view.surfaces, std::move(sparse), SurfaceType::Internal);
        }
        // One entry for each region, in region order and also when nothing changed: the swap
        // matches views to regions by position.
        out.push_back(std::move(view.surfaces));
    }
    return out;
}

// The lightning generator sees the candidates as solid while it is rebuilt.
void rebuild_lightning_around(PrintObject& object, const CandidatesByLayer& candidates,
                              const BridgeInfillStages& stages) {
    const LayerPtrs& layers = object.layers();
    const bool needed = prints_lightning_infill(object);
    // Each view reads its own layer alone, so the views are made in parallel
    // before any layer changes.
    std::vector<std::vector<Surfaces>> views(layers.size());
    parallel_for_layers(layers.size(), 1, [&](size_t l) {
        const auto it = candidates.find(l);
        if (it != candidates.end() && l > 0)
            views[l] = surfaces_seen_as_solid(*layers[l], it->second);
    });
    // A layer takes its view only over lightning infill in the layer below as
    // that layer then stands, its own view taken or not: decided bottom up.
    std::vector<char> taken(layers.size(), 0);
    for (size_t l = 1; l < layers.size(); ++l) {
        // Empty for layers without candidates, which keep their own surfaces.
        if (views[l].empty())
            continue;
        const RegionLayerPtrs& below = layers[l - 1]->layer_regions;
        for (size_t k = 0; k < below.size() && !taken[l]; ++k) {
            if (below[k]->region().config().sparse_infill_pattern.value != ipLightning)
                continue;
            // The layer below has been decided already, so this picks the surfaces the generator
            // will find there. A view may have turned all its sparse infill solid, and then this
            // layer does not take its own.
            const Surfaces& seen =
                taken[l - 1] ? views[l - 1][k] : below[k]->fill_surfaces.surfaces;
            for (const Surface& s : seen)
                taken[l] = taken[l] || s.surface_type == SurfaceType::Internal;
        }
    }
    std::vector<std::vector<Surfaces>> backup(layers.size());
    for (size_t l = 1; l < layers.size(); ++l)
        if (taken[l])
            for (size_t k = 0; k < views[l].size(); ++k) {
                Surfaces& own = layers[l]->layer_regions[k]->fill_surfaces.surfaces;
                // Moved, not copied: a vector's move hands over its buffer, so the surfaces keep
                // their addresses and the candidates' pointers are still good after the restore.
                backup[l].push_back(std::move(own));
                own = std::move(views[l][k]);
            }
    views.clear();
    // Puts the saved surfaces back; layers that were not swapped have an empty backup and are
    // passed over. Runs exactly once on each way out.
    auto restore = [&] {
        for (size_t l = 0; l < layers.size(); ++l)
            for (size_t k = 0; k < backup[l].size(); ++k)
                layers[l]->layer_regions[k]->fill_surfaces.surfaces = std::move(backup[l][k]);
    };
    if (needed) {
        if (!stages.rebuild_lightning) {
            // Restored before throwing, so that a caller who catches the error finds the layers as
            // they were.
            restore();
            throw RuntimeError("Bridging over lightning infill needs the lightning generator");
        }
        try {
            stages.rebuild_lightning(object);
        } catch (...) {
            // The same for any exception from the generator, which is then passed on unchanged.
            restore();
            throw;
        }
    }
    restore();
}

} // namespace

void PrintObject::bridge_over_infill() {
    // Runs without any stage, which is enough only while no candidate needs sparse lines and no
    // lightning infill is printed.
    bridge_over_infill(BridgeInfillStages{});
}

void PrintObject::bridge_over_infill(const BridgeInfillStages& stages) {
    InfillClosings none(m_layers.size());
    bridge_over_infill(stages, none);
}

void PrintObject::bridge_over_infill(const BridgeInfillStages& stages, InfillClosings& closings) {
    PrintObject& object = *this;
    log_line_printf("Bridge over infill - Start%s", process_memory_summary(false).c_str());
    const LayerPtrs& layers = object.layers();
    const InternalBridgeFilter filter = object.config().dont_filter_internal_bridges.value;

    // One slot for each layer lets the workers write without sharing; the map is filled afterwards
    // by one thread.
    std::vector<BridgeCandidates> per_layer(layers.size());
    parallel_for_layers(layers.size(), 1, [&](size_t l) {
        // Layer 0 has nothing below it to bridge over, so it never has candidates and the l - 1
        // further down cannot wrap.
        if (l > 0)
            per_layer[l] = find_candidates(layers, l, filter, closings);
    });
    CandidatesByLayer candidates;
    for (size_t l = 0; l < layers.size(); ++l)
        if (!per_layer[l].empty())
            candidates.emplace(l, std::move(per_layer[l]));

    bool lightning = false;
    for (size_t r = 0; r < printing_region_count(object); ++r)
        lightning = lightning ||
                    printing_region(object, r).config().sparse_infill_pattern.value == ipLightning;
    // Comes before the sparse lines are requested, which are to come from the infill as rebuilt
    // around the candidates.
    if (lightning)
        rebuild_lightning_around(object, candidates, stages);

    // The octrees also refine around the bridges to be, at their bottoms.
    BridgeBottoms bridge_bottoms;
    for (const auto& [l, list] : candidates)
        for (const BridgeCandidate& c : list)
            bridge_bottoms.emplace_back(c.source_surface, layers[l]->print_z - layers[l]->height);
    // Optional: without this stage the object's octrees are left alone.
    if (stages.octrees) {
        auto [adaptive_octree, support_octree] = stages.octrees(object, bridge_bottoms);
        object.set_fill_octrees(std::move(adaptive_octree), std::move(support_octree));
    }

    InfillLinesByLayer infill_lines;
    std::vector<uint64_t> below;
    for (const auto& [l, list] : candidates) {
        // Creates the entry now, while one thread runs. The parallel loop below then only fills
        // existing entries, each its own, and never changes the map.
        infill_lines[l - 1];
        below.push_back(l - 1);
    }
    // The stage is demanded only when there are candidates; otherwise it may be empty, since the
    // loop does not call it.
    const std::function<Polylines(const Layer&)>& sparse_lines =
        below.empty() ? stages.sparse_lines
                      : required_stage(stages.sparse_lines, "sparse infill line generator");
    parallel_for_layers(below.size(), 1, [&](size_t k) {
        infill_lines.at(below[k]) = sparse_lines(*layers[below[k]]);
    });

    const std::vector<std::vector<uint64_t>> clusters = cluster_bridge_layers(layers, candidates);
    // A cluster's layers run one after the other, each waiting for the loops it starts.
    // Isolated, a waiting worker takes no other cluster's layers, which would hold up the
    // longest chain (most of the loop's time on the bunny) until they are done.
    parallel_for_layers(clusters.size(), 1, [&](size_t k) {
        tbb::this_task_arena::isolate([&] {
            expand_bridges_in_cluster(object, clusters[k], candidates, infill_lines, height_factor);
        });
    });
    log_line_printf("Bridge over infill - Directions and expanded surfaces computed%s",
                    process_memory_summary(false).c_str());

    // Starts once all clusters are done, because a layer needs the finished bridges of the layer
    // above as well as its own. Each worker changes only the surfaces of its own layer.
    parallel_for_layers(layers.size(), 1, [&](size_t l) {
        const auto own = candidates.find(l);
        const auto above = candidates.find(l + 1);
        // A layer with bridges neither on it nor above it keeps its surfaces untouched.
        if (own == candidates.end() && above == candidates.end())
            return;
        write_back(*layers[l], own == candidates.end() ? nullptr : &own->second,
                   above == candidates.end() ? nullptr : &above->second);
    });
    log_line_printf("Bridge over infill - End%s", process_memory_summary(false).c_str());
}

} // namespace Plyvex
