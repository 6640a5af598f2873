#pragma once

// The unindexed form a mesh is repaired in: every facet carries its own corners
// and stored normal, and records which facet lies across each of its edges.

#include "engine/geometry/Vec.hpp"
#include "engine/model/IndexedMesh.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace Plyvex {

// Edge k runs from corner k to corner (k + 1) mod 3.
struct Facet {
    Vec3f normal = Vec3f::Zero();
    std::array<Vec3f, 3> corners{Vec3f::Zero(), Vec3f::Zero(), Vec3f::Zero()};
    // Carried along, never read.
    std::array<char, 2> spare{0, 0};
};

struct FacetLinks {
    // The facet across edge k, -1 when unlinked.
    std::array<int32_t, 3> facet{-1, -1, -1};
    // The corner of the linked facet that is not on the shared edge, plus 3
    // when both facets run the edge the same way; unread while unlinked.
    std::array<int8_t, 3> code{-1, -1, -1};

    int linked_count() const { return (facet[0] != -1) + (facet[1] != -1) + (facet[2] != -1); }
};

struct FacetSetStats {
    std::array<char, 81> header_text{};
    // Where the facets came from; 2 for a mesh handed over by the host.
    int32_t source_kind = 0;
    // Live facets.
    uint32_t facet_count = 0;
    Vec3f max = Vec3f::Zero();
    Vec3f min = Vec3f::Zero();
    Vec3f size = Vec3f::Zero();
    float diameter = 0.f;
    // Never raised by the exact pass: a producer's value below every span stays.
    float min_edge_span = 0.f;
    float volume = 0.f;
    // Linked edge ends, two per linked pair.
    int32_t linked_edges = 0;
    // Facets with at least one, two and three linked edges.
    int32_t facets_linked_1 = 0;
    int32_t facets_linked_2 = 0;
    int32_t facets_linked_3 = 0;
    // Facets with exactly one, two and three unlinked edges after the exact pass.
    int32_t facets_open_1 = 0;
    int32_t facets_open_2 = 0;
    int32_t facets_open_3 = 0;
    int32_t initial_facet_count = 0;
    int32_t edges_fixed = 0;
    int32_t degenerate_facets = 0;
    int32_t facets_removed = 0;
    // Never raised: the repair fills no holes.
    int32_t facets_created = 0;
    int32_t facets_reversed = 0;
    int32_t backwards_edges = 0;
    int32_t normals_corrected = 0;
    int32_t number_of_parts = 0;
};

// The live facets are the first `facet_count` entries of both arrays.
struct FacetSet {
    std::vector<Facet> facets;
    std::vector<FacetLinks> links;
    FacetSetStats stats;
};

// Scales to unit length in place, the length taken in double; a length below
// 1e-12 gives the zero vector.
void normalize_vec3f(Vec3f& v);
// Unit normal of the corners' winding, zero for a degenerate facet.
Vec3f facet_computed_normal(const Facet& facet);

// `facet_count` zeroed facets, every link unset.
void size_facet_set(FacetSet& set);
// min, max, size and diameter over the live corners; nothing for an empty set.
void measure_facet_set_extent(FacetSet& set);
// A facet set of the faces of an indexed mesh with their computed normals,
// sized and measured, ready for repair.
FacetSet facet_set_from_indexed(const IndexedMesh& mesh);

// Drops facet `f`: the last live facet moves into its slot and its neighbours
// are pointed at the new slot.
void remove_facet(FacetSet& set, int32_t f);
// Drops a facet with two equal corners, linking the facets across its two
// collapsing edges to each other.
void drop_degenerate_facet(FacetSet& set, int32_t f);
bool facet_is_degenerate(const Facet& facet);

} // namespace Plyvex
