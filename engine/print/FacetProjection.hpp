#pragma once

// Painted facets cut into the slabs between an object's slicing planes and
// projected onto the plane, one outline per slab a facet reaches: the
// per-facet work of turning support and seam painting into layer areas.

#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/model/IndexedMesh.hpp"
#include "engine/print/PrintObject.hpp"

#include <Eigen/Geometry>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plyvex {

// What one facet leaves: outline i belongs to layer first_layer + i.
struct FacetProjection {
    uint64_t first_layer = 0;
    std::vector<Points> outlines;
};

struct FacetProjectionInput {
    const IndexedMesh& facets;
    // Applied to every vertex; single precision throughout.
    Eigen::Transform<float, 3, Eigen::Affine> transform;
    // +1 when the transform keeps orientation, -1 when it mirrors.
    float orientation_sign = 1.f;
    // Seam marks: vertical facets are tilted a little and none is skipped;
    // support painting skips the facets facing up.
    bool seam = false;
    // Only their slice_z is read, ascending.
    const LayerPtrs& layers;
};

// Writes the projections of the facets [begin, end) into `out` (one record
// per facet, made beforehand); safe to run on disjoint ranges in parallel.
void project_facets_onto_layers(const FacetProjectionInput& input, size_t begin, size_t end,
                                std::vector<FacetProjection>& out);

// The outlines gathered per layer, facet by facet; outlines that belong to
// no layer (past the last one) are left out.
std::vector<Polygons> facet_projections_by_layer(const std::vector<FacetProjection>& projections,
                                                 size_t layer_count);

} // namespace Plyvex
