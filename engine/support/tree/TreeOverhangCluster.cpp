// Clusters of touching overhang areas of consecutive layers.

#include "engine/support/tree/TreeOverhangCluster.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"

#include <algorithm>

namespace Plyvex {

// Areas enter a cluster through add or, once tested against the layer below, through try_join;
// both end in merge, which only queues the grown outline, so merged_area lags behind until
// merge_grown_members runs.
void TreeOverhangCluster::merge(const ExPolygon& area, int32_t layer, const ExPolygons& grown) {
    layer_areas.emplace(layer, &area);
    if (!grown.empty()) {
        grown_members.push_back(grown);
        box.include(extents_of_expolygons(grown));
    }
    min_layer = std::min(min_layer, layer);
    max_layer = std::max(max_layer, layer);
}

void TreeOverhangCluster::add(const ExPolygon& area, int32_t layer) {
    // While the constructor runs, grow is still 0, so the first area enters ungrown.
    merge(area, layer, grow == 0 ? ExPolygons{area} : offset_to_expolygons(area, float(grow)));
}

void TreeOverhangCluster::merge_grown_members() {
    for (const ExPolygons& grown : grown_members)
        merged_area = clip_union_expolygons(merged_area, grown);
    // Emptied so that a second call unites only what joined since the first.
    grown_members.clear();
}

ExPolygons TreeOverhangCluster::grown_for_join(const ExPolygon& area, double line_width) {
    return offset_to_expolygons(area, float(line_width));
}

bool TreeOverhangCluster::try_join(const ExPolygon& area, int32_t layer, double line_width,
                                   const ExPolygons& grown) {
    if (layer <= 0)
        return false;
    const auto below = layer_areas.find(layer - 1);
    if (below == layer_areas.end())
        return false;
    grow = line_width;
    if (grown.empty() || !boxes_overlap(extents_of_expolygons(grown), box))
        return false;
    // The box spans the members of all layers, so overlapping it proves no contact with the layer
    // below; this test does, taking that layer's area ungrown.
    if (!expolygon_sets_overlap({*below->second}, grown))
        return false;
    merge(area, layer, grown);
    return true;
}

} // namespace Plyvex
