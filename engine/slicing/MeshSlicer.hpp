#pragma once

// Slicing an indexed mesh into closed outlines per plane: plain loops, regions
// with holes, or the loops of one plane.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Transform3d.hpp"
#include "engine/geometry/ops/ClipOps.hpp"
#include "engine/model/IndexedMesh.hpp"
#include "engine/slicing/MeshSliceOptions.hpp"

#include <Eigen/Core>

#include <functional>
#include <vector>

namespace Plyvex {

// All sixteen entries exactly those of the identity (a NaN entry is not).
bool transform_is_identity(const Transform3d& transform);
// The transform with its x and y rows scaled by 1e6, in single precision: it
// takes millimetres to slicing coordinates.
Eigen::Matrix4f slicing_transform(const Transform3d& transform);
// Every mesh vertex in slicing coordinates: x and y multiplied by 1e6 in
// single precision for the identity, else through the slicing transform.
std::vector<Vec3f> slicing_vertices(const IndexedMesh& mesh, const Transform3d& transform);

// One list of closed loops per plane (zs ascending, millimetres), each layer's
// loop mode applied. cancel aborts by throwing and is called from worker
// threads; it must not be empty.
std::vector<Polygons> slice_mesh(const IndexedMesh& mesh, const std::vector<float>& zs,
                                 const MeshSliceOptions& options,
                                 const std::function<void()>& cancel);

// The loops of every plane as regions with holes, gaps closed, grown and
// simplified as the options say.
std::vector<ExPolygons> slice_mesh_to_expolygons(const IndexedMesh& mesh,
                                                 const std::vector<float>& zs,
                                                 const MeshSliceExOptions& options,
                                                 const std::function<void()>& cancel);

// The loops of one plane, from the faces that reach it only; mode of layer 0.
Polygons slice_mesh_at_plane(const IndexedMesh& mesh, float z, const MeshSliceOptions& options);

// Regions of the loops united with the fill rule, then closed by the gap
// radius with a net growth of grow_offset (both mm); appended to out.
void loops_to_expolygons(const Polygons& loops, float gap_closing_radius, float grow_offset,
                         ops::FillRule fill, ExPolygons& out);

} // namespace Plyvex
