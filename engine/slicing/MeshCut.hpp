#pragma once

// Splitting an indexed mesh by a horizontal plane into an upper and a lower
// mesh, optionally closing each by a cap triangulated on the plane.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/model/IndexedMesh.hpp"
#include "engine/slicing/FacetEdgeWalk.hpp"
#include "engine/slicing/SliceLine.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace Plyvex {

// Input vertices within the cut tolerance of the plane, by index.
using PlaneVertexMap = std::map<int32_t, Vec3f>;

// A vertex of a cap on the plane (mm) and its index in the side's mesh.
struct CapPoint {
    float x = 0;
    float y = 0;
    int32_t index = -1;
};

// Cuts at z = h (mm). Each given output is overwritten: the faces above the
// plane go to upper, those below to lower, faces crossing it are split with
// new vertices on the plane; faces lying in the plane go to neither. Vertices
// within 0.001 mm of the plane count as on it. With triangulate_caps each part
// is closed on the plane. Raises SlicingError for vertices beyond the slicing
// range.
void cut_mesh(const IndexedMesh& mesh, float h, IndexedMesh* upper, IndexedMesh* lower,
              bool triangulate_caps);

// The facet's line on the plane with the cut's tolerance: corners within
// 0.001 mm are on the plane. An edge in the plane gives a Horizontal line
// (result EdgeLineAbove) when the facet is horizontal, oriented by the facet's
// projected winding; otherwise a TopEdge when the third corner is below h, a
// BottomEdge when not.
FacetLineResult cut_facet_at_plane(float h, const FacetCorners& corners, const Vec3i32& vertex_ids,
                                   const Vec3i32& edge_ids, int lowest, bool horizontal,
                                   SliceLine& line);

// Welds the side's new vertices (index >= input_vertex_count) that lie
// together on the plane, drops the faces that collapse, and with triangulate
// closes the side by triangles on the plane made from its cut lines (normals
// down for the upper side); unused vertices are removed at the end.
void cap_cut_surface(IndexedMesh& side, const SliceLines& lines, std::vector<int32_t> cap_vertices,
                     size_t input_vertex_count, float h, bool triangulate, bool normals_down,
                     const PlaneVertexMap& plane_vertices);

// Regions of the cut lines: counter-clockwise loops are outlines, each
// clockwise loop a hole of the smallest outline containing its first point;
// holes inside no outline are dropped.
ExPolygons cap_loops_to_expolygons(SliceLines lines);

} // namespace Plyvex
