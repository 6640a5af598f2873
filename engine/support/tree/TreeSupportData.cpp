// Collision and avoidance areas of the layer-based tree support.

#include "engine/support/tree/TreeSupportData.hpp"

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/tree/TreeSupportStageTimes.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/LogLine.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace Plyvex {
namespace {

// Computes, per quantised branch radius and layer, where a branch would touch the object and where
// it could no longer get clear of it. A request first looks in a concurrent map; on a miss an
// avoidance area is built from the one at the next planned layer down, shrunk by the largest move
// and joined with the layer's own collision area. Grown copies are derived from those avoidance
// areas. Look-ups may run in parallel, but the calls that free or erase entries need the quiet
// periods their callers arrange. layer_heights must be filled before avoidance above layer 0 is
// asked for.
constexpr uint64_t fnv_offset_basis = 14695981039346656037ull;
constexpr uint64_t fnv_prime = 1099511628211ull;

// FNV-1a over the four bytes, lowest byte first, taken by shifts so that the result does not
// depend on the machine's byte order.
uint64_t fnv1a_of_u32(uint32_t value) {
    uint64_t hash = fnv_offset_basis;
    for (int i = 0; i < 4; ++i) {
        hash ^= uint64_t((value >> (8 * i)) & 0xffu);
        hash *= fnv_prime;
    }
    return hash;
}

// Deeper nesting approximates the avoidance by the grown union of everything below.
constexpr int32_t max_avoidance_recursions = 200;
// The avoidance below is filled in chunks of this many layers, bounding the call depth.
constexpr size_t avoidance_prefill_chunk = 100;

} // namespace

// Recursions must stay out of the hash because equality ignores them: equal keys have to hash
// alike.
size_t AvoidanceKeyHash::operator()(const AvoidanceKey& key) const {
    // The factor keeps layer and radius from cancelling: without it layer 3 with radius 3 would
    // XOR two equal hashes to 0, as would every other equal pair.
    const uint32_t layer = uint32_t(key.layer_nr) * 7919u;
    // The fraction is cut off, so radii 1.25 and 1.75 on one layer share a hash; the exact
    // comparison in operator== still tells them apart.
    const uint32_t radius = uint32_t(int32_t(key.radius));
    return size_t(fnv1a_of_u32(layer) ^ fnv1a_of_u32(radius));
}

size_t GrownAvoidanceKeyHash::operator()(const GrownAvoidanceKey& key) const {
    uint32_t margin_bits = 0;
    static_assert(sizeof(margin_bits) == sizeof(key.margin));
    // Hashes the bit pattern of the float, as a conversion to an integer would merge margins that
    // differ only in their fraction.
    std::memcpy(&margin_bits, &key.margin, sizeof(margin_bits));
    return AvoidanceKeyHash()(AvoidanceKey{key.radius, key.layer_nr, 0}) ^
           size_t(fnv1a_of_u32(margin_bits) * fnv_prime);
}

TreeSupportData::TreeSupportData(const PrintObject& object, double xy_distance, double max_move,
                                 double radius_resolution)
    : m_xy_distance(xy_distance), m_max_move(max_move), m_radius_resolution(radius_resolution),
      m_collision_cache(8), m_avoidance_cache(8) {
    // Written as a negated comparison so that NaN is refused too; quantise_radius divides by this
    // value.
    if (!(radius_resolution > 0))
        throw InvalidArgument("Tree support data: radius resolution " +
                              std::to_string(radius_resolution) + " must be above 0");
    // Allows about four entries per bucket before the table grows.
    m_collision_cache.max_load_factor(4.f);
    m_avoidance_cache.max_load_factor(4.f);
    // Divides by 1e-6 to get scaled units: a resolution of 0.1 becomes a tolerance of 100000.
    const double tolerance = radius_resolution / 1e-6;
    const LayerPtrs& layers = object.layers();
    m_layer_outlines.resize(layers.size());
    // The vector already has its full size, so each task writes to its own slot and needs no lock.
    tbb::parallel_for(size_t(0), layers.size(), [&](size_t i) {
        for (const ExPolygon& island : layers[i]->sliced_polygons)
            island.simplify_into(tolerance, m_layer_outlines[i]);
    });
}

// Entry i is the union of layers 0 to i. The index is not checked here; calculate_avoidance checks
// it before calling.
const ExPolygons& TreeSupportData::outlines_below(size_t layer_nr) const {
    // A running union, one layer after the other: made only for the few runs
    // that ask for it.
    std::call_once(m_outlines_below_made, [this] {
        m_outlines_below.reserve(m_layer_outlines.size());
        for (const ExPolygons& outline : m_layer_outlines)
            m_outlines_below.push_back(
                m_outlines_below.empty() ? outline
                                         : clip_union_expolygons(m_outlines_below.back(), outline));
    });
    return m_outlines_below[layer_nr];
}

// With a resolution of 0.25, a radius of 0.6 gives 2 whole steps, q = 0.5 and a remainder of 0.1,
// so the result is 0.75. A radius of 0.50005 leaves only 0.00005 and is returned unchanged, as a
// key of its own. Negative radii also come back unchanged.
double TreeSupportData::quantise_radius(double radius) const {
    const double steps = std::floor(radius / m_radius_resolution);
    const double q = (steps > 0 ? steps : 0) * m_radius_resolution;
    return radius - q > 0.0001 ? q + m_radius_resolution : radius;
}

// Look-ups run in parallel, hence the lock. The linear search suits short lists, which rounding
// the radii helps to keep short.
void TreeSupportData::note_key(double radius, float margin) {
    const std::lock_guard lock(m_keys_mutex);
    if (std::find(m_radii.begin(), m_radii.end(), radius) == m_radii.end())
        m_radii.push_back(radius);
    // A margin of 0 is the default passed for plain collision and avoidance entries, so it is not
    // listed.
    if (margin != 0 && std::find(m_margins.begin(), m_margins.end(), margin) == m_margins.end())
        m_margins.push_back(margin);
}

// The reference stays good while other threads insert, since the concurrent map does not move its
// elements.
const RunIndexedAreas& TreeSupportData::store(const AvoidanceKey& key, ExPolygons areas) {
    note_key(key.radius);
    // A thread that lost the race returns the winner's areas.
    return m_avoidance_cache.emplace(key, std::move(areas)).first->second;
}

const ExPolygons& TreeSupportData::get_collision(double radius, size_t layer_nr) {
    const ScopedStageTimer timer(TreeSupportStage::GetCollision);
    // An entry emptied by release_layers_from still counts as a hit and yields no areas until
    // forget_released erases it.
    const AvoidanceKey key{quantise_radius(radius), layer_nr, 0};
    if (const auto found = m_collision_cache.find(key); found != m_collision_cache.end())
        return found->second;
    if (layer_nr >= m_layer_outlines.size())
        throw InvalidArgument("Tree support collision: layer " + std::to_string(layer_nr) +
                              " is beyond the object's " + std::to_string(m_layer_outlines.size()) +
                              " layers");
    // Noted before the insertion, so that an entry in the map has its radius on record.
    note_key(key.radius);
    // A thread that lost the race returns the winner's areas.
    return m_collision_cache
        .emplace(key, offset_to_expolygons(m_layer_outlines[layer_nr], float(key.radius / 1e-6)))
        .first->second;
}

// The recursion count does not affect which entry is found; it only tells calculate_avoidance how
// deep the current chain of calls is.
const RunIndexedAreas& TreeSupportData::avoidance_entry(double radius, size_t layer_nr,
                                                        int32_t recursions) {
    const ScopedStageTimer timer(TreeSupportStage::GetAvoidance);
    const AvoidanceKey key{quantise_radius(radius), layer_nr, recursions};
    if (const auto found = m_avoidance_cache.find(key); found != m_avoidance_cache.end())
        return found->second;
    return calculate_avoidance(key);
}

const ExPolygons& TreeSupportData::get_avoidance(double radius, size_t layer_nr,
                                                 int32_t recursions) {
    return avoidance_entry(radius, layer_nr, recursions).areas;
}

// Remembers an entry when make_runs returns true, so that free_runs visits only those entries
// instead of walking both maps. The stored pointers rely on map elements keeping their address.
const RunIndexedAreas& TreeSupportData::with_runs(const RunIndexedAreas& entry) {
    if (entry.make_runs()) {
        const std::lock_guard lock(m_runs_made_mutex);
        m_runs_made.push_back(&entry);
    }
    return entry;
}

const RunIndexedAreas& TreeSupportData::get_indexed_avoidance(double radius, size_t layer_nr) {
    return with_runs(avoidance_entry(radius, layer_nr, 0));
}

// Takes no lock, so no indexed look-up may run at the same time.
void TreeSupportData::free_runs() {
    for (const RunIndexedAreas* entry : m_runs_made)
        entry->free_runs();
    m_runs_made.clear();
}

// Returns quietly for a layer without a plan or outline, where get_avoidance would throw for any
// layer but 0. A radius whose avoidance on the top layer is cached is skipped altogether.
void TreeSupportData::prefill_avoidance(const std::vector<double>& radii, size_t layer_nr) {
    if (layer_nr >= layer_heights.size() || layer_nr >= m_layer_outlines.size())
        return;
    std::vector<double> missing;
    for (const double radius : radii) {
        const double q = quantise_radius(radius);
        // Compares rounded radii: at a resolution of 0.25, both 0.55 and 0.6 become 0.75 and are
        // computed once.
        if (m_avoidance_cache.find(AvoidanceKey{q, layer_nr, 0}) == m_avoidance_cache.end() &&
            std::find(missing.begin(), missing.end(), q) == missing.end())
            missing.push_back(q);
    }
    if (missing.empty())
        return;
    // The chain of layers the avoidance of `layer_nr` rests on, top down.
    std::vector<size_t> chain{layer_nr};
    // With links 7 to 5, 5 to 2 and 2 to 0, the chain is 7, 5, 2, 0. The size limit ends the walk
    // even if the links never reach layer 0.
    while (chain.back() != 0 && chain.size() <= layer_heights.size())
        chain.push_back(layer_heights[chain.back()].next_layer_nr);
    tbb::parallel_for(size_t(0), missing.size(), [&](size_t r) {
        const double radius = missing[r];
        // The collisions of the layers are independent of each other.
        tbb::parallel_for(size_t(0), chain.size(),
                          [&](size_t i) { get_collision(radius, chain[i]); });
        // Goes from the lowest layer up, so each avoidance finds the one it rests on in the cache
        // and the recursion stays shallow. This order is why the layers of one radius cannot run
        // in parallel here.
        for (size_t i = chain.size(); i-- > 0;)
            get_avoidance(radius, chain[i], 0);
    });
}

// Only looks, never computes, and so stays const.
bool TreeSupportData::has_avoidance(double radius, size_t layer_nr) const {
    return m_avoidance_cache.find(AvoidanceKey{quantise_radius(radius), layer_nr, 0}) !=
           m_avoidance_cache.end();
}

const ExPolygons& TreeSupportData::get_grown_avoidance(double radius, size_t layer_nr,
                                                       float margin_units) {
    return grown_avoidance_entry(radius, layer_nr, margin_units).areas;
}

const RunIndexedAreas& TreeSupportData::get_indexed_grown_avoidance(double radius, size_t layer_nr,
                                                                    float margin_units) {
    return with_runs(grown_avoidance_entry(radius, layer_nr, margin_units));
}

// Threads that miss together may each do the offset; emplace keeps the first result and all of
// them return that one.
const RunIndexedAreas& TreeSupportData::grown_avoidance_entry(double radius, size_t layer_nr,
                                                              float margin_units) {
    const GrownAvoidanceKey key{quantise_radius(radius), layer_nr, margin_units};
    if (const auto found = m_grown_avoidance_cache.find(key);
        found != m_grown_avoidance_cache.end())
        return found->second;
    // Makes the plain avoidance first if it is not cached, with the recursion that may involve.
    ExPolygons grown = offset_to_expolygons(get_avoidance(radius, layer_nr, 0), margin_units);
    note_key(key.radius, margin_units);
    return m_grown_avoidance_cache.emplace(key, std::move(grown)).first->second;
}

void TreeSupportData::prefill_grown_avoidance(
    const std::vector<std::pair<double, float>>& radius_margins, size_t layer_nr) {
    if (layer_nr >= m_layer_outlines.size())
        return;
    // Keys not yet cached, each with the first radius asking for it.
    std::vector<GrownAvoidanceKey> missing;
    // Runs parallel to `missing`. The radius as asked rounds to the same key again in the look-up.
    std::vector<double> asked_radius;
    for (const auto& [radius, margin] : radius_margins) {
        const GrownAvoidanceKey key{quantise_radius(radius), layer_nr, margin};
        if (m_grown_avoidance_cache.find(key) == m_grown_avoidance_cache.end() &&
            std::find(missing.begin(), missing.end(), key) == missing.end()) {
            missing.push_back(key);
            asked_radius.push_back(radius);
        }
    }
    // Pairs that share a radius but not a margin may need the same plain avoidance at once; the
    // map then keeps one copy.
    tbb::parallel_for(size_t(0), missing.size(), [&](size_t i) {
        get_grown_avoidance(asked_radius[i], layer_nr, missing[i].margin);
    });
}

// Avoidance of a layer is its collision area plus whatever part of the avoidance below a branch
// cannot leave in one move. Layer 0 ends the recursion. The result is stored under a key without
// the recursion count, so an approximation made at great depth also answers later look-ups.
const RunIndexedAreas& TreeSupportData::calculate_avoidance(const AvoidanceKey& key) {
    LogLine() << "calculate_avoidance on radius=" << key.radius << ", layer=" << key.layer_nr
              << ", recursion=" << key.recursions;
    if (key.layer_nr >= m_layer_outlines.size())
        throw InvalidArgument("Tree support avoidance: layer " + std::to_string(key.layer_nr) +
                              " is beyond the object's " + std::to_string(m_layer_outlines.size()) +
                              " layers");
    // Needs no lower avoidance, so it stops the descent. Here the distance to the object is added
    // to the radius.
    if (key.recursions > max_avoidance_recursions)
        return store(key, offset_to_expolygons(outlines_below(key.layer_nr),
                                               float((m_xy_distance + key.radius) / 1e-6)));
    // Tested before the plan is consulted, so layer 0 works even with layer_heights empty. Nothing
    // lies below it to escape to, so collision alone counts.
    if (key.layer_nr == 0)
        return store(key, get_collision(key.radius, 0));
    if (key.layer_nr >= layer_heights.size())
        throw RuntimeError("Tree support avoidance: no support layer is planned for layer " +
                           std::to_string(key.layer_nr));
    // Walks up to 100 planned layers down and fills that one first. With 250 planned layers in
    // single steps, layer 250 first asks for 150, which asks for 50. The gaps are then filled from
    // cached layers, and no computation goes deeper than recursion 100, well under the limit of
    // 200.
    size_t layer = key.layer_nr;
    for (size_t step = 0; step < avoidance_prefill_chunk && layer != 0; ++step)
        layer = layer_heights[layer].next_layer_nr;
    // The result is dropped on purpose; the call is made to put the entry in the cache.
    if (layer != 0 &&
        m_avoidance_cache.find(AvoidanceKey{key.radius, layer, 0}) == m_avoidance_cache.end())
        get_avoidance(key.radius, layer, key.recursions + 1);
    const ExPolygons& below =
        get_avoidance(key.radius, layer_heights[key.layer_nr].next_layer_nr, key.recursions + 1);
    // An unlimited move (a branch angle of 90 degrees) is held to the grid.
    const double move_units =
        std::min(m_max_move / 1e-6, double(std::numeric_limits<int32_t>::max()));
    // A negative offset shrinks: with a move of 0.5, a strip 3 wide leaves 2, the middle from
    // which neither edge can be reached.
    const ExPolygons shrunk = offset_to_expolygons(below, float(-move_units));
    return store(key, clip_union_expolygons(shrunk, get_collision(key.radius, key.layer_nr)));
}

// The run pointers go first because they point into the maps cleared next. Collision areas of
// layers not yet released are kept.
void TreeSupportData::release_avoidance() {
    m_runs_made.clear();
    m_avoidance_cache.clear();
    m_grown_avoidance_cache.clear();
    forget_released();
}

void TreeSupportData::release_layers_from(size_t layer_nr) {
    // Skips layers emptied before: after a release from layer 10, a call with 7 handles only 7, 8
    // and 9.
    const size_t to = std::min(m_released_from, m_layer_outlines.size());
    if (layer_nr >= to)
        return;
    std::vector<double> radii;
    std::vector<float> margins;
    {
        // Copies the lists, as threads working on other layers may still be adding to them.
        const std::lock_guard lock(m_keys_mutex);
        radii = m_radii;
        margins = m_margins;
    }
    // Tries each recorded radius and margin by key rather than walking the maps, into which other
    // threads may be inserting.
    for (size_t layer = layer_nr; layer < to; ++layer)
        for (const double radius : radii) {
            const AvoidanceKey key{radius, layer, 0};
            if (const auto found = m_avoidance_cache.find(key); found != m_avoidance_cache.end())
                found->second.release();
            // Swapping with a temporary gives the memory back, where clear() would keep the
            // capacity.
            if (const auto found = m_collision_cache.find(key); found != m_collision_cache.end())
                ExPolygons().swap(found->second);
            for (const float margin : margins)
                if (const auto found =
                        m_grown_avoidance_cache.find(GrownAvoidanceKey{radius, layer, margin});
                    found != m_grown_avoidance_cache.end())
                    found->second.release();
        }
    m_released_from = layer_nr;
}

// The maximum value means that nothing was released. Setting it back at the end lets the next
// release start from the top layer again.
void TreeSupportData::forget_released() {
    if (m_released_from == std::numeric_limits<size_t>::max())
        return;
    // Gathers the keys first, so that no entry is erased under the running loop. unsafe_erase must
    // not overlap with any other use of the map.
    const auto forget = [this](auto& cache) {
        std::vector<typename std::decay_t<decltype(cache)>::key_type> keys;
        for (const auto& entry : cache)
            if (entry.first.layer_nr >= m_released_from)
                keys.push_back(entry.first);
        for (const auto& key : keys)
            cache.unsafe_erase(key);
    };
    forget(m_avoidance_cache);
    forget(m_collision_cache);
    forget(m_grown_avoidance_cache);
    m_released_from = std::numeric_limits<size_t>::max();
}

Polygons TreeSupportData::outline_polygons(size_t layer_nr) const {
    return expolygons_to_polygons(m_layer_outlines[layer_nr]);
}

// May be called repeatedly and from several threads; the factory is set once per process.
void install_tree_support_data() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        PrintObject::set_tree_support_data_factory(
            [](const PrintObject& object, double xy_distance, double max_move, double resolution) {
                return std::make_shared<TreeSupportData>(object, xy_distance, max_move, resolution);
            });
    });
}

} // namespace Plyvex
