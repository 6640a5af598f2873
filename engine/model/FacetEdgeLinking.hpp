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
    int32_t facet = -1;
    // The edge number, plus 3 when the edge was stored reversed.
    int32_t side = 0;
    // The next node of the chain while stored.
    uint32_t next = 0;
};

// Chained hash of edge slots; a slot meeting its twin is handed to the pass and
// unlinked. Chains link nodes by their index in one growing array, freed
// together when the table goes (an unlinked node is not reused).
class EdgeHashTable {
public:
    explicit EdgeHashTable(uint32_t facet_count);
    EdgeHashTable(const EdgeHashTable&) = delete;
    EdgeHashTable& operator=(const EdgeHashTable&) = delete;

    void add_exact(FacetSet& set, const EdgeSlot& slot);
    void add_nearby(FacetSet& set, const EdgeSlot& slot);

    size_t chain_count() const { return heads_.size(); }

private:
    template <class OnMatch>
    void insert(const EdgeSlot& slot, OnMatch&& on_match);

    static constexpr uint32_t end_ = UINT32_MAX;
    std::vector<uint32_t, HugePageAllocator<uint32_t>> heads_;
    std::vector<EdgeSlot, HugePageAllocator<EdgeSlot>> nodes_;
};

// At least six chains per facet, from a fixed list of primes.
uint32_t edge_hash_table_size(uint32_t facet_count);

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
