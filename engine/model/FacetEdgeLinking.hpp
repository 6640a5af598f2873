#pragma once

// Linking facets across shared edges: exactly (bit-identical corners) and
// nearby (corners in the same tolerance cells, moved so the edges coincide),
// and the removal of degenerate and unlinked facets.

#include "engine/model/FacetSet.hpp"
#include "engine/utils/HugePageAllocator.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace Plyvex {

struct EdgeSlot {
    // The two edge ends in key order: float bits or tolerance cells.
    std::array<uint32_t, 6> key{};
    // -1 marks an empty place of the table.
    int32_t facet = -1;
    // The edge number, plus 3 when the edge was stored reversed.
    int32_t side = 0;
};

// The edge slots still waiting for their twin. A new slot meets the earliest
// stored slot of its key that belongs to another facet; the pair is handed to
// the pass and the stored slot leaves the table, otherwise the new slot stays.
// Open addressing with linear probing keeps the slots of one key in the order
// they came in, and the table grows with the number waiting, not with the
// facet count: a soup whose neighbours lie close together keeps it in cache.
class EdgeHashTable {
public:
    // Sized for the edges of `facet_count` facets at most.
    explicit EdgeHashTable(uint32_t facet_count);
    EdgeHashTable(const EdgeHashTable&) = delete;
    EdgeHashTable& operator=(const EdgeHashTable&) = delete;

    void add_exact(FacetSet& set, const EdgeSlot& slot);
    void add_nearby(FacetSet& set, const EdgeSlot& slot);

    size_t waiting() const { return stored_; }

private:
    template <class OnMatch>
    void insert(const EdgeSlot& slot, OnMatch&& on_match);
    size_t home_of(const EdgeSlot& slot) const;
    void erase_at(size_t place);
    void grow();

    std::vector<EdgeSlot, HugePageAllocator<EdgeSlot>> places_;
    size_t mask_ = 0;
    size_t stored_ = 0;
};

void link_facet_pair(FacetSet& set, const EdgeSlot& a, const EdgeSlot& b);
void link_exact_edges(FacetSet& set);
// A tolerance that is not positive links nothing.
void link_nearby_edges(FacetSet& set, float tolerance);
void remove_unlinked_facets(FacetSet& set);
// Gives one corner new coordinates in every facet of the fan about it, starting
// at `facet` with the corner that `code` designates.
void retarget_fan_vertex(FacetSet& set, int32_t facet, int code, const Vec3f& corner);

// The pivot corner and the edge to the next facet while walking a fan; a code
// above 2 turns the walk around.
struct FanStep {
    int pivot;
    int next_edge;
};
FanStep fan_step(int code, bool& forward);

} // namespace Plyvex
