// One cache of areas of the organic tree support, per layer and radius.

#include "engine/support/organic/RadiusLayerCache.hpp"

#include <iterator>

namespace Plyvex {

// Stores and looks up polygons in a deque indexed by layer, where each element maps a radius to
// its areas. Each method holds the one mutex for its whole body and none calls another, which
// matters because a std::mutex cannot be locked twice by the same thread. The lookups return
// references that outlive the lock, so they rely on the deque growing only at its end and on map
// nodes that stay put. Both insert methods grow the deque first and then use try_emplace, so the
// first areas stored under a key stay.
std::optional<std::reference_wrapper<const Polygons>> RadiusLayerCache::get(int32_t radius,
                                                                            int32_t layer) const {
    std::lock_guard lock(m_mutex);
    if (layer < 0 || size_t(layer) >= m_layers.size())
        return std::nullopt;
    const auto& map = m_layers[size_t(layer)];
    const auto it = map.find(radius);
    if (it == map.end())
        return std::nullopt;
    return std::cref(it->second);
}

// Walks down from the top layer and stops before index 0: with 5 layers it tests 4, 3, 2 and 1, so
// a radius held only on layer 0 gives -1.
int32_t RadiusLayerCache::max_calculated_layer(int32_t radius) const {
    std::lock_guard lock(m_mutex);
    for (size_t l = m_layers.size(); l > 1; --l)
        if (m_layers[l - 1].count(radius) != 0)
            return int32_t(l - 1);
    return -1;
}

std::optional<std::pair<int32_t, std::reference_wrapper<const Polygons>>>
RadiusLayerCache::lower_bound_area(int32_t layer, int32_t radius) const {
    std::lock_guard lock(m_mutex);
    if (layer < 0 || size_t(layer) >= m_layers.size())
        return std::nullopt;
    const auto& map = m_layers[size_t(layer)];
    // With radii 100, 200 and 300, a request for 250 or for 200 lands on 300 and steps back to
    // 200. A request for 50 lands on begin(), which has no entry before it.
    auto it = map.upper_bound(radius);
    if (it == map.begin())
        return std::nullopt;
    --it;
    return std::make_pair(it->first, std::cref(it->second));
}

void RadiusLayerCache::insert_entries(std::vector<Entry>&& entries) {
    std::lock_guard lock(m_mutex);
    for (Entry& entry : entries) {
        // The layer must not be negative: the cast would turn it into a huge index, and the resize
        // below would follow it.
        const size_t layer = size_t(entry.first.layer);
        if (m_layers.size() <= layer)
            m_layers.resize(layer + 1);
        m_layers[layer].try_emplace(entry.first.radius, std::move(entry.second));
    }
}

void RadiusLayerCache::insert_layers(std::vector<Polygons>&& layers, int32_t first_layer,
                                     int32_t radius) {
    std::lock_guard lock(m_mutex);
    const size_t first = size_t(first_layer);
    if (m_layers.size() < first + layers.size())
        m_layers.resize(first + layers.size());
    for (size_t i = 0; i < layers.size(); ++i)
        m_layers[first + i].try_emplace(radius, std::move(layers[i]));
}

void RadiusLayerCache::allocate_layers(size_t count) {
    std::lock_guard lock(m_mutex);
    if (m_layers.size() < count)
        m_layers.resize(count);
}

size_t RadiusLayerCache::layer_count() const {
    std::lock_guard lock(m_mutex);
    return m_layers.size();
}

size_t RadiusLayerCache::memory_bytes() const {
    std::lock_guard lock(m_mutex);
    size_t bytes = 0;
    for (const auto& map : m_layers)
        for (const auto& [radius, polygons] : map) {
            bytes += sizeof(Polygons) + polygons.capacity() * sizeof(Polygon);
            for (const Polygon& p : polygons)
                bytes += p.points.capacity() * sizeof(Point);
        }
    return bytes;
}

void RadiusLayerCache::keep_smallest_radius() {
    std::lock_guard lock(m_mutex);
    for (auto& map : m_layers)
        if (!map.empty())
            map.erase(std::next(map.begin()), map.end());
}

void RadiusLayerCache::clear() {
    std::lock_guard lock(m_mutex);
    // Swapping with an empty temporary releases the storage too, which clear() on the deque need
    // not do.
    std::deque<std::map<int32_t, Polygons>>().swap(m_layers);
}

std::vector<RadiusLayerCache::Entry> RadiusLayerCache::entries() const {
    std::lock_guard lock(m_mutex);
    std::vector<Entry> out;
    for (size_t l = 0; l < m_layers.size(); ++l)
        for (const auto& [radius, polygons] : m_layers[l])
            out.push_back({RadiusLayerKey{radius, int32_t(l)}, polygons});
    return out;
}

} // namespace Plyvex
