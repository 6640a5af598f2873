#pragma once

// Overhang areas of consecutive layers that touch, gathered into one cluster
// so that the tree support can tell small isolated overhangs from the parts
// of a larger one.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygon.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace Plyvex {

struct TreeOverhangCluster {
    // One member per object layer; the areas belong to the caller and must
    // not move while the cluster lives.
    std::map<int32_t, const ExPolygon*> layer_areas;
    // Union of the members, each grown by `grow` (scaled), once
    // merge_grown_members() has run.
    ExPolygons merged_area;
    // The grown members not yet in merged_area, in the order they joined.
    std::vector<ExPolygons> grown_members;
    BoundingBox box;
    int32_t min_layer = 10000000;
    int32_t max_layer = 0;
    double grow = 0;
    bool is_cantilever = false;
    bool is_sharp_tail = false;
    bool is_small = false;

    TreeOverhangCluster(const ExPolygon& area, int32_t layer) { add(area, layer); }

    void add(const ExPolygon& area, int32_t layer);
    // `area` grown by `line_width` (scaled), as try_join takes it: made once
    // for all the clusters an area is tried on.
    static ExPolygons grown_for_join(const ExPolygon& area, double line_width);
    // Joins `area` of `layer` when, grown by `line_width` (`grown`, from
    // grown_for_join), it overlaps the member of the layer below; true when
    // joined.
    bool try_join(const ExPolygon& area, int32_t layer, double line_width, const ExPolygons& grown);
    // Unites the grown members into merged_area one by one, in the order
    // they joined: left until the clustering is done, so that clusters can
    // unite side by side.
    void merge_grown_members();

private:
    void merge(const ExPolygon& area, int32_t layer, const ExPolygons& grown);
};

} // namespace Plyvex
