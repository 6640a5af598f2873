/*
 * Prepares the overhang work of one object layer before its G-code is written: an index of its
 * island edges, an index of its curled pieces, and the distances of its wall and bridge points to
 * the islands below. Both public functions run through prepare_ahead, which gathers the points,
 * asks the memo if there is one, and builds and measures only on a miss. KnownDistances is filled
 * once in its constructor and then only read.
 */
#include "engine/gcode/OverhangLayerAhead.hpp"

#include "engine/gcode/OverhangAheadMemo.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionRole.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

// The points of the bridge paths among `entities`, collections opened.
void collect_bridge_points(const ExtrusionEntitiesPtr& entities, Points& out) {
    for (const ExtrusionEntity* entity : entities) {
        if (entity->is_collection())
            collect_bridge_points(static_cast<const ExtrusionEntityCollection*>(entity)->entities,
                                  out);
        else if (extrusion_role_is_bridge(entity->role()))
            entity->collect_points(out);
    }
}

} // namespace

namespace {

// The multiplications spread nearby coordinates over the high bits, and the shift folds those down
// because the mask keeps only low bits. `mask` has to be a power of two minus one.
size_t point_slot(const Point& p, size_t mask) {
    const uint64_t key =
        uint64_t(p.x) * 0x9E3779B97F4A7C15ull ^ uint64_t(p.y) * 0xC2B2AE3D27D4EB4Full;
    return size_t(key ^ (key >> 29)) & mask;
}

} // namespace

KnownDistances::KnownDistances(Points points, const LineAabbIndex<LineD>& edges) {
    std::sort(points.begin(), points.end(),
              [](const Point& l, const Point& r) { return l.x != r.x ? l.x < r.x : l.y < r.y; });
    // Paths share points, such as the ends of a closed wall; sorting put equal ones side by side,
    // so each is measured and stored once.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    entries_.reserve(points.size());
    for (const Point& p : points)
        entries_.emplace_back(
            p, edges.signed_distance(Vec2d(double(p.x) * mm_per_unit, double(p.y) * mm_per_unit)));
    if (entries_.empty())
        return;
    // The table stays at most half full: 3 entries get 8 slots, since 4 is less than 6. The free
    // slots are what ends the search in find.
    size_t size = 4;
    while (size < 2 * entries_.size())
        size *= 2;
    slots_.assign(size, 0);
    for (size_t i = 0; i < entries_.size(); ++i) {
        size_t slot = point_slot(entries_[i].first, size - 1);
        while (slots_[slot] != 0)
            slot = (slot + 1) & (size - 1);
        slots_[slot] = uint32_t(i + 1);
    }
}

const double* KnownDistances::find(const Point& p) const {
    // A default-built object, or one built from no points, has no slots, and the mask below would
    // wrap around.
    if (slots_.empty())
        return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t slot = point_slot(p, mask); slots_[slot] != 0; slot = (slot + 1) & mask) {
        const std::pair<Point, double>& entry = entries_[slots_[slot] - 1];
        if (entry.first == p)
            return &entry.second;
    }
    return nullptr;
}

LineAabbIndex<LineD> island_edges_index(const Layer& layer) {
    return LineAabbIndex<LineD>(expolygons_to_linesf(layer.sliced_polygons));
}

CurledLinesIndex curled_lines_index(const Layer& layer) {
    Lines lines;
    std::vector<float> heights;
    lines.reserve(layer.curled_lines.size());
    heights.reserve(layer.curled_lines.size());
    for (const CurledLine& curled : layer.curled_lines) {
        lines.emplace_back(curled.a, curled.b);
        heights.push_back(curled.curled_height);
    }
    return CurledLinesIndex{LineAabbIndex<Line>(std::move(lines)), std::move(heights)};
}

namespace {

// The prepared work of `layer`, through `memo` when one is given.
OverhangLayerAhead prepare_ahead(const Layer& layer, OverhangAheadMemo* memo) {
    OverhangLayerAhead ahead;
    ahead.layer = &layer;
    ahead.curled = curled_lines_index(layer);
    Points points;
    if (layer.lower_layer)
        for (const RegionLayer* region : layer.layer_regions) {
            if (!region)
                continue;
            region->perimeters.collect_points(points);
            collect_bridge_points(region->fills.entities, points);
        }
    // Without a layer below, or without wall and bridge points, `lower` is null and no distances
    // are measured.
    const Layer* lower = points.empty() ? nullptr : layer.lower_layer;
    const ExPolygons* lower_islands = lower ? &lower->sliced_polygons : nullptr;
    ahead.lower = lower;
    // The lookup gets only islands and points, so the curled pieces are built beforehand for each
    // layer.
    if (memo && memo->find(layer.sliced_polygons, lower_islands, points, ahead))
        return ahead;
    ahead.edges = island_edges_index(layer);
    if (lower) {
        // The memo still needs the points for store below, so they are moved away only without
        // one.
        Points measured = memo ? points : std::move(points);
        // A layer of a prism has the islands of the one below: their index is the one just
        // built.
        if (lower->sliced_polygons == layer.sliced_polygons)
            ahead.distances = KnownDistances(std::move(measured), ahead.edges);
        else
            ahead.distances = KnownDistances(std::move(measured), island_edges_index(*lower));
    }
    if (memo)
        memo->store(layer.sliced_polygons, lower_islands, points, ahead);
    return ahead;
}

} // namespace

OverhangLayerAhead prepare_overhang_layer(const Layer& layer) {
    return prepare_ahead(layer, nullptr);
}

OverhangLayerAhead prepare_overhang_layer(const Layer& layer, OverhangAheadMemo& memo) {
    return prepare_ahead(layer, &memo);
}

} // namespace Plyvex
