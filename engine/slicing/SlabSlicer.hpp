#pragma once

// Outlines of a mesh per plane as seen from above (assembled from its
// up-facing facets) and from below (its down-facing facets), including the
// parts of those surfaces that lie between planes.

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Transform3d.hpp"
#include "engine/model/IndexedMesh.hpp"
#include "engine/slicing/SlabProjection.hpp"

#include <functional>
#include <vector>

namespace Plyvex {

// Classifies the facets by their projected winding (negated for a mirroring
// transform), then fills each requested output with one list of loops per
// plane; an output not given is neither computed nor touched. cancel aborts
// by throwing and is called from worker threads.
void slice_mesh_slabs(const IndexedMesh& mesh, const std::vector<float>& zs,
                      const Transform3d& transform, std::vector<Polygons>* top,
                      std::vector<Polygons>* bottom, const std::function<void()>& cancel);

// The facing of every facet of the placed vertices.
std::vector<FacetFacing> facet_facings(const std::vector<Vec3f>& vertices,
                                       const std::vector<Vec3i32>& facets, bool mirrored);

// The loops of every plane of one direction: top loops of plane i from the
// lines at plane i, of slab i and at plane i + 1; bottom loops from plane
// i - 1, slab i and plane i. Only topology links them; open chains are
// dropped with a message.
std::vector<Polygons> make_slab_loops_top(const SlabLines& lines, int32_t edge_count,
                                          const std::function<void()>& cancel);
std::vector<Polygons> make_slab_loops_bottom(const SlabLines& lines, int32_t edge_count,
                                             const std::function<void()>& cancel);

} // namespace Plyvex
