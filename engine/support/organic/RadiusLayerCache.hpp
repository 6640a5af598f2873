#pragma once

// One cache of areas of the organic tree support, per layer and per rounded
// branch radius, shared by many threads. Entries are only added, and an
// insertion keeps an entry already there; layers live in a deque so that
// growing the cache never moves an entry and a handed-out reference stays
// valid until the cache is reduced.

#include "engine/geometry/Polygon.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Plyvex {

struct RadiusLayerKey {
    // Scaled units.
    int32_t radius = 0;
    // Counted from the first raft layer.
    int32_t layer = 0;

    friend bool operator==(const RadiusLayerKey&, const RadiusLayerKey&) = default;
};

class RadiusLayerCache {
public:
    using Entry = std::pair<RadiusLayerKey, Polygons>;

    // The areas of exactly this key, or nothing.
    std::optional<std::reference_wrapper<const Polygons>> get(int32_t radius, int32_t layer) const;
    // The highest layer above 0 holding the radius; -1 when none does.
    int32_t max_calculated_layer(int32_t radius) const;
    // The entry of the layer with the largest radius not above `radius`, as
    // (cached radius, areas); nothing when the layer has none.
    std::optional<std::pair<int32_t, std::reference_wrapper<const Polygons>>>
    lower_bound_area(int32_t layer, int32_t radius) const;

    // Moves the areas in; an existing entry wins and the new one is dropped.
    void insert_entries(std::vector<Entry>&& entries);
    // Element i goes to layer first_layer + i under `radius`, keeping
    // existing entries.
    void insert_layers(std::vector<Polygons>&& layers, int32_t first_layer, int32_t radius);
    // Grows the list to at least `count` layers; never shrinks it.
    void allocate_layers(size_t count);

    size_t layer_count() const;
    // Bytes held by the cached points (an estimate of the cache's size).
    size_t memory_bytes() const;
    // Keeps, per layer, only the entry of the smallest radius. Called with
    // no query in flight: references into removed entries become invalid.
    void keep_smallest_radius();
    // Drops every entry and layer; the same caution.
    void clear();
    // Every entry, in layer then radius order (for comparing caches).
    std::vector<Entry> entries() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::map<int32_t, Polygons>> m_layers;
};

} // namespace Plyvex
