#pragma once
// Meshes that show 3D polygons as tubes along their edges and spheres at
// their points, for looking at outlines in a mesh viewer.

#include <cstdint>
#include <memory>
#include <vector>

#include "trimesh/TriMesh.h"

namespace facetweave {

using TriPolygon = std::vector<trimesh::vec3>;
using TriPolygons = std::vector<TriPolygon>;

// One open tube of `segments` sides per edge (the last point joins the first).
std::shared_ptr<trimesh::TriMesh> SaveTriPolygonToMesh(const TriPolygon& polygon, double radius,
                                                       std::uint64_t segments);
std::shared_ptr<trimesh::TriMesh> SaveTriPolygonsToMesh(const TriPolygons& polygons, double radius,
                                                        std::uint64_t segments);
// One closed sphere per point; no rings or no segments give an empty mesh.
std::shared_ptr<trimesh::TriMesh> SaveTriPolygonPointsToMesh(const TriPolygon& points,
                                                             double radius, std::uint64_t rings,
                                                             std::uint64_t segments);
std::shared_ptr<trimesh::TriMesh> SaveTriPolygonsPointsToMesh(const TriPolygons& polygons,
                                                              double radius, std::uint64_t rings,
                                                              std::uint64_t segments);

} // namespace facetweave
