#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/walls/BridgeDirectionFinder.hpp"
#include "engine/walls/PerimeterGenerator.hpp"

#include <numbers>

namespace Plyvex {

namespace {

constexpr float one_mm = 1000000.f;

// Clockwise copy of an outline, to be a hole.
Polygon as_hole(Polygon p) {
    p.orient_clockwise();
    return p;
}

// Partial bridging: the bridged area keeps a rim of wall where it meets what
// is left of the walls, grown back step by step.
ExPolygons partial_bridge(const ExPolygons& opened, const Polygons& bridged, ExPolygons& s_area,
                          int32_t s, int32_t w) {
    ExPolygons simplified;
    for (const ExPolygon& b : clip_union_expolygons(bridged, ops::FillRule::NonZero))
        b.simplify_into(s, simplified);
    const ExPolygons b = offset_twice_expolygons(simplified, -float(w), float(w));
    ExPolygons h = offset_twice_expolygons(clip_diff_expolygons(expolygon_contours(opened), b),
                                           -float(2 * w), float(2 * w));
    ExPolygons k = offset_twice_expolygons(
        clip_intersect_expolygons(s_area, clip_diff_expolygons(opened, h), SafetyOffset::Yes),
        -float(w / 4), float(w / 4));
    const ExPolygons s0 = s_area;
    s_area = clip_diff_expolygons(s_area, opened);
    h = clip_diff_expolygons(h, offset_polygons(k, float(w)));
    float n = one_mm;
    while (n > 1.5f * float(w)) {
        h = offset_twice_expolygons(h, -float(w / 4), 2.25f * float(w), JoinType::Square, 3.0);
        k = clip_diff_expolygons(k, h);
        k = offset_to_expolygons(k, float(w), JoinType::Miter, 6.0);
        h = clip_diff_expolygons(h, offset_polygons(k, float(w)));
        n -= float(w);
    }
    h = offset_to_expolygons(h, float(w) + n, JoinType::Square, 3.0);
    k = clip_diff_expolygons(k, h);
    return clip_intersect_expolygons(offset_polygons(k, n), s0);
}

// Sacrificial layer: only convex islands that a bridge reaches and that a
// 1 mm rim around keeps inside the part, grown by that rim into the part.
ExPolygons sacrificial_layer(const ExPolygons& opened, const Polygons& bridged,
                             const ExPolygons& s_area, int32_t s) {
    const Polygons reach = offset_polygons(bridged, float(s / 2) + one_mm);
    const Polygons limit = clip_union(reach, expolygons_to_polygons(s_area));
    ExPolygons kept;
    for (const ExPolygon& island : opened) {
        const Polygons simple = ExPolygon(island.contour).simplify_to_polygons(s);
        const Polygons rim = offset_polygons(island.contour, one_mm);
        if (simple.size() != 1 || rim.size() != 1 || !simple[0].reflex_vertices(0).empty() ||
            clip_intersect(bridged, island).empty())
            continue;
        if (clip_diff(ExPolygon(rim[0], island.holes), limit, SafetyOffset::Yes).empty())
            kept.push_back(island);
    }
    return clip_intersect_expolygons(
        s_area, offset_twice_expolygons(kept, -float(s / 2), float(s / 2) + one_mm));
}

// The sacrificial layer covers the hole; whatever stands in it (another
// surface) is pulled back from it and cut out of the layer. Only the surfaces
// present before this step are reshaped: pieces split off here are final, a
// second pass would shrink them again.
void make_room_in_sacrificial_layer(ExPolygons& opened, Surfaces& surfaces, ptrdiff_t& idx,
                                    int32_t s) {
    for (ExPolygon& layer : opened) {
        layer.holes.clear();
        ptrdiff_t end = ptrdiff_t(surfaces.size());
        for (ptrdiff_t j = 0; j < end; ++j) {
            Surface& other = surfaces[size_t(j)];
            if (j == idx || !other.expolygon.overlaps_with(layer))
                continue;
            const ExPolygons pieces =
                offset_twice_expolygons({other.expolygon}, -(one_mm + float(s)), float(s));
            for (const ExPolygon& piece : pieces)
                layer.holes.push_back(as_hole(piece.contour));
            if (pieces.size() == 1) {
                other.expolygon = pieces[0];
                continue;
            }
            const Surface attributes = other;
            for (const ExPolygon& piece : pieces)
                surfaces.emplace_back(attributes, piece);
            surfaces.erase(surfaces.begin() + j);
            if (j < idx)
                --idx;
            --j;
            --end;
        }
    }
}

} // namespace

void PerimeterGenerator::bridge_counterbore_holes(Surfaces& surfaces, int32_t s, int32_t w) const {
    const CounterboreHoleBridgingOption mode = region_config->counterbore_hole_bridging.value;
    // Without a spacing or width nothing can be sized (and the openings and
    // strips would not shrink anything).
    if (mode == chbNone || s <= 0 || w <= 0 || lower_layer_islands == nullptr ||
        lower_layer_islands->empty())
        return;
    const double preferred = region_config->bridge_angle.value * std::numbers::pi / 180;
    // Surfaces appended by the walk are visited too. A visit that changes a
    // surface takes an opened overhang out of it, so the walk ends; the budget
    // keeps it bounded should round-off keep splitting pieces.
    const size_t budget = 8 * surfaces.size() + 64;
    size_t visits = 0;
    for (ptrdiff_t idx = 0; idx < ptrdiff_t(surfaces.size()) && visits < budget; ++idx, ++visits) {
        ExPolygons area{surfaces[size_t(idx)].expolygon};
        const ExPolygons overhang =
            clip_diff_expolygons(area, *lower_layer_islands, SafetyOffset::Yes);
        ExPolygons opened;
        if (!overhang.empty())
            opened = offset_twice_expolygons(overhang, -float(s), float(s));
        if (!opened.empty()) {
            const ExPolygons support = clip_diff_expolygons(area, overhang, SafetyOffset::Yes);
            Polygons bridged;
            for (const ExPolygon& island : opened) {
                BridgeDirectionFinder finder(island, support, s);
                if (finder.find_angle(preferred)) {
                    const Polygons covered = clip_union(finder.covered_area(-1));
                    bridged.insert(bridged.end(), covered.begin(), covered.end());
                }
            }
            if (bridged.empty())
                opened.clear();
            else if (mode == chbPartiallyBridge)
                opened = partial_bridge(opened, bridged, area, s, w);
            else {
                opened = sacrificial_layer(opened, bridged, area, s);
                make_room_in_sacrificial_layer(opened, surfaces, idx, s);
            }
            if (!opened.empty()) {
                fill_surfaces->append_expolygons(ExPolygons(opened),
                                                 Surface(SurfaceType::Internal, ExPolygon()));
                area = clip_diff_expolygons(area, opened, SafetyOffset::Yes);
                ExPolygons walled;
                for (ExPolygon& piece : area) {
                    if (clip_intersect(ExPolygons{piece}, support).empty())
                        fill_surfaces->append_expolygons(
                            ExPolygons{piece}, Surface(SurfaceType::Internal, ExPolygon()));
                    else
                        walled.push_back(std::move(piece));
                }
                area = std::move(walled);
            }
        }
        if (area.empty()) {
            surfaces.erase(surfaces.begin() + idx);
            --idx;
            continue;
        }
        surfaces[size_t(idx)].expolygon = area[0];
        const Surface attributes = surfaces[size_t(idx)];
        for (size_t k = 1; k < area.size(); ++k)
            surfaces.emplace_back(attributes, area[k]);
    }
}

} // namespace Plyvex
