#pragma once

// What a layer's fill works from before any pattern runs: its fill groups and,
// for each area of a group, the part of the group's no-overlap outlines on it.
// A prismatic part plans the same layer again and again: the plan depends on
// the layer's keyed fill surfaces (each with all its attributes and its
// group key, which holds what the configurations say), the no-overlap
// outlines of its regions, whether the object splits narrow solid areas off
// and, per surface, the parity of its layer step. A layer whose input was
// planned just before takes that plan, shared rather than copied. The input
// holds no addresses, so the memo may outlive the print; lookups compare all
// of it, so a hash collision costs a recomputation, never a wrong result.

#include "engine/fill/FillGroups.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace Plyvex {

struct LayerFillPlan {
    std::vector<FillGroup> groups;
    // Per group, per area: the group's no-overlap outlines on that area; none
    // on the areas of sparse groups, whose fills never read them.
    std::vector<std::vector<ExPolygons>> no_overlap_areas;
};

// The plan of the layer's keyed surfaces (keyed_fill_surfaces of the layer).
LayerFillPlan make_layer_fill_plan(const Layer& layer, const std::vector<KeyedSurface>& keyed);

class LayerFillPlanMemo {
public:
    // Stored inputs with their plans, the oldest dropped first.
    static constexpr size_t stored_count = 4;
    // Layers of more points are not stored: a process keeps its memo between
    // slices, and it should hold a megabyte or two at the most.
    static constexpr size_t stored_points_max = 8192;

    // make_layer_fill_plan of the layer, the stored plan when the layer's
    // input is stored. Thread-safe; the plan is made outside the lock.
    std::shared_ptr<const LayerFillPlan> find_or_make(const Layer& layer);

    // The memo the layer fills share.
    static LayerFillPlanMemo& shared();

private:
    struct StoredSurface {
        size_t region;
        Surface surface;
        FillGroupParams params;
        uint8_t parity;
    };
    struct Stored {
        uint64_t hash;
        std::vector<StoredSurface> surfaces;
        std::vector<ExPolygons> no_overlap;
        bool split_narrow;
        std::shared_ptr<const LayerFillPlan> plan;
    };

    const Stored* find(uint64_t hash, const Layer& layer,
                       const std::vector<KeyedSurface>& keyed) const;

    std::mutex m_mutex;
    std::deque<Stored> m_stored;
};

} // namespace Plyvex
