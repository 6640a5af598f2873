#pragma once

// Repair of a linked facet set (consistent winding, fresh normals, positive
// volume, link audit) and its conversion into an indexed mesh. Holes stay open.

#include "engine/model/FacetSet.hpp"

#include <string_view>

namespace Plyvex {

// Links, removes broken facets, orients, renormalises, measures and audits;
// the counters in the set's statistics say what changed.
void repair_facet_set(FacetSet& set);

void unify_facet_orientation(FacetSet& set);
void recompute_facet_normals(FacetSet& set);
void measure_facet_volume(FacetSet& set);
void audit_facet_links(FacetSet& set);

// True when the stored normal points against the winding; a stored normal that
// matches the winding is replaced by the computed one.
bool facet_normal_is_reversed(FacetSet& set, int32_t f);
// Swaps corners 0 and 1, keeping the links of the facet and its neighbours.
void flip_facet(FacetSet& set, int32_t f);
// Flips every facet and stores the normal of its new winding.
void flip_all_facets(FacetSet& set);
float facet_area(const Facet& facet);
void dump_facet(const FacetSet& set, std::string_view label, int32_t f);

// Corners linked through a chain of facets around them share one vertex;
// vertices are numbered in order of first appearance.
void facet_set_to_indexed(const FacetSet& set, IndexedMesh& mesh);

} // namespace Plyvex
