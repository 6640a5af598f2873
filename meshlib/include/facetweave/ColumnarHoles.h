#pragma once
// The inner surface of a honeycomb: one blind hexagonal column per cell, the
// web joining the columns' lower ends, caps on their upper ends, and round
// tunnels through the walls between neighbouring columns.

#include <memory>
#include <vector>

#include "facetweave/HexaPolygons.h"
#include "trimesh/TriMesh.h"

namespace facetweave {

// Every cell needs a span (bottomZ, topZ) in the neighbour record of each of
// its points; missing records are added with the default span. Links, hole
// bookkeeping, firstVertex and topFaces of the cells are written; a second
// call on the same cells builds no web and no holes again. A non-finite cell
// point, span, radius or hole size gives an empty mesh and a warning.
std::shared_ptr<trimesh::TriMesh> generateHolesColumnar(HexaPolygons& cells,
                                                        const ColumnarHoleParam& param);

// n ring points about `centre` in the vertical plane through `direction`,
// starting at the top and turning toward -direction. `extremes` receives the
// indices of the top, the -direction end, the bottom (one or two points) and
// the +direction end.
std::vector<trimesh::vec3> buildHoleRing(const trimesh::vec3& centre, float radius, int n,
                                         const trimesh::vec3& direction,
                                         std::vector<int>& extremes);

} // namespace facetweave
