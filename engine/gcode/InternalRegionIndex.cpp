// The internal regions of a layer in a box tree, for the retraction decision of travels.

#include "engine/gcode/InternalRegionIndex.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/print/Layer.hpp"
#include "engine/slicing/SurfaceType.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

int64_t internal_region_centre(const BoundingBox& box, bool along_y) {
    return along_y ? (int64_t(box.min.y) + box.max.y) / 2 : (int64_t(box.min.x) + box.max.x) / 2;
}

} // namespace

void InternalRegionIndex::rebuild(const Layer& layer) {
    m_layer = &layer;
    m_regions.clear();
    m_tree.clear();
    std::vector<Node> entries;
    for (const RegionLayer* region : layer.layer_regions) {
        if (!region)
            continue;
        for (const Surface& surface : region->slices.surfaces) {
            if (int32_t(surface.surface_type) < int32_t(SurfaceType::Internal))
                continue;
            Node entry;
            entry.index = int64_t(m_regions.size());
            entry.box = surface.expolygon.contour.extents();
            entry.box.inflate(100);
            m_regions.push_back(&surface.expolygon);
            entries.push_back(entry);
        }
    }
    if (entries.empty())
        return;
    size_t leaves = 1;
    while (leaves < entries.size())
        leaves *= 2;
    m_tree.assign(2 * leaves - 1, Node{});
    build_node(0, entries, 0, entries.size() - 1);
}

void InternalRegionIndex::build_node(size_t node, std::vector<Node>& entries, size_t first,
                                     size_t last) {
    if (first == last) {
        m_tree[node] = entries[first];
        return;
    }
    BoundingBox box = entries[first].box;
    for (size_t i = first + 1; i <= last; ++i)
        box.include(entries[i].box);
    const bool along_y = int64_t(box.max.y) - box.min.y > int64_t(box.max.x) - box.min.x;
    const size_t middle = (first + last) / 2;
    std::nth_element(entries.begin() + ptrdiff_t(first), entries.begin() + ptrdiff_t(middle),
                     entries.begin() + ptrdiff_t(last) + 1, [&](const Node& a, const Node& b) {
                         return internal_region_centre(a.box, along_y) <
                                internal_region_centre(b.box, along_y);
                     });
    m_tree[node].index = -2;
    m_tree[node].box = box;
    build_node(2 * node + 1, entries, first, middle);
    build_node(2 * node + 2, entries, middle + 1, last);
}

bool InternalRegionIndex::contains_travel(const Layer& layer, const Polyline& travel) {
    if (m_layer != &layer)
        rebuild(layer);
    if (m_tree.empty() || travel.points.empty())
        return false;
    BoundingBox query;
    for (const Point& p : travel.points)
        query.include(p);
    BoundingBox grown = query;
    grown.inflate(100);
    // Depth first, first child before the second; a node is visited only when its box
    // meets the travel's.
    std::vector<size_t> stack{0};
    while (!stack.empty()) {
        const size_t k = stack.back();
        stack.pop_back();
        const Node& node = m_tree[k];
        if (node.index == -1 || !boxes_overlap(node.box, query))
            continue;
        if (node.index == -2) {
            stack.push_back(2 * k + 2);
            stack.push_back(2 * k + 1);
            continue;
        }
        const Polygons cropped =
            crop_expolygon_to_box(*m_regions[size_t(node.index)], grown, false);
        if (clip_diff_polylines(travel, cropped).empty())
            return true;
    }
    return false;
}

} // namespace Plyvex
