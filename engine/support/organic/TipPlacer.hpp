#pragma once

// The serialised output of the parallel tip sampling: roof areas appended
// to the top contact and interface layer lists, and tips inserted as branch
// elements with nearby duplicates dropped.

#include "engine/geometry/Point.hpp"
#include "engine/support/layered/SupportGenLayer.hpp"
#include "engine/support/organic/BranchElement.hpp"

#include <mutex>
#include <unordered_set>
#include <variant>
#include <vector>

namespace Plyvex {

struct ObjectSlicingParams;

class RoofPlacer {
public:
    // The interface counts are the support parameters' top_interface_count
    // and top_base_interface_count.
    RoofPlacer(const ObjectSlicingParams& slicing, size_t top_interface_count,
               size_t top_base_interface_count, const OrganicTreeParameters& params,
               SupportGenLayerStorage& storage, SupportGenLayerPtrs& top_contacts,
               SupportGenLayerPtrs& interfaces, SupportGenLayerPtrs& base_interfaces);
    // A copy shares the lists but has a lock of its own.
    RoofPlacer(const RoofPlacer& other);
    RoofPlacer& operator=(const RoofPlacer&) = delete;

    // Appends `polygons` to the roof layer `depth` layers below the tip on
    // layer k, creating it. The caller holds storage_lock() or runs alone.
    void put_roof(const Polygons& polygons, size_t k, size_t depth);
    // roofs[depth] for every depth, each on layer k - depth; locks itself.
    void put_roofs(const std::vector<Polygons>& roofs, size_t k);
    std::mutex& storage_lock() { return m_storage_lock; }
    SupportGenLayerPtrs& top_contacts() { return m_top_contacts; }
    size_t top_interface_count() const { return m_top_interface_count; }

protected:
    const ObjectSlicingParams& m_slicing;
    size_t m_top_interface_count;
    size_t m_top_base_interface_count;
    const OrganicTreeParameters& m_params;

private:
    SupportGenLayerStorage& m_storage;
    SupportGenLayerPtrs& m_top_contacts;
    SupportGenLayerPtrs& m_interfaces;
    SupportGenLayerPtrs& m_base_interfaces;
    std::mutex m_storage_lock;
};

// What one parallel job placed, roofs and tips in the order it made them,
// held back so that the jobs' output lands in job order whatever the
// threads do.
struct TipBuffer {
    struct Roof {
        Polygons polygons;
        size_t layer = 0;
        size_t depth = 0;
    };
    struct Tip {
        size_t layer = 0;
        Point key;
        BranchElement element;
    };
    std::vector<std::variant<Roof, Tip>> entries;
};

class TipPlacer : public RoofPlacer {
public:
    TipPlacer(const RoofPlacer& roofs, const TreeCollisionCache& cache, bool force_tip_to_roof,
              bool use_min_xy_dist, BranchLayers& layers);

    // Inserts a tip of status `tip.status` on layer k that holds still for
    // `hold` layers. A tip that could only end on the model while support
    // must stand on the plate is refused and reported. Thread-safe.
    // With a buffer the tip is only recorded there, for flush.
    void add_tip(const TipPoint& tip, size_t k, uint32_t hold, bool roof_above, bool keep_round,
                 TipBuffer* buffer = nullptr);
    // Tips along `lines` on layer k: the first `roof_tip_layers` layers below
    // become roof while the tips stay valid, then the tips are added.
    // Thread-safe.
    void place_tips_on_lines(TipLines lines, size_t k, size_t roof_tip_layers,
                             size_t roof_layers_above, size_t hold_layers,
                             TipBuffer* buffer = nullptr);
    // put_roof under the lock, or recorded in the buffer.
    void put_roof_locked(const Polygons& polygons, size_t k, size_t depth, TipBuffer* buffer);
    using RoofPlacer::put_roofs;
    // put_roofs, or recorded in the buffer.
    void put_roofs(const std::vector<Polygons>& roofs, size_t k, TipBuffer* buffer);
    // Places what the buffer recorded, in its order, and empties it.
    void flush(TipBuffer& buffer);

private:
    void insert_tip(size_t k, const Point& key, BranchElement&& element);

    struct KeyHash {
        size_t operator()(const Point& p) const {
            return std::hash<int64_t>()((int64_t(p.x) << 32) ^ uint32_t(p.y));
        }
    };
    const TreeCollisionCache& m_cache;
    bool m_force_tip_to_roof;
    bool m_use_min_xy_dist;
    BranchLayers& m_layers;
    Polygon m_base_circle;
    std::mutex m_element_lock;
    std::vector<std::unordered_set<Point, KeyHash>> m_keys;
};

} // namespace Plyvex
