#pragma once
// The voxel library's hollowing: the model's signed distance field on a
// sparse volume (OpenVDB), offset inward by the wall and meshed as the
// hollow; the model's own surface stays as the outside. With the fill on, a
// gyroid lattice (see GyroidFill.h) takes the fill ratio's share of the
// hollow, joined to the wall: the hollow less the lattice is one level set
// of the same grid, meshed at once. The shell is closed and, for a closed
// model without self-intersections, free of them; the inner surface lies
// within one voxel of the wall's offset, and the voxel edge follows the wall
// (see voxelSize).

#include "voxkit/HollowingParameter.h"
#include "wqglobal/Tracer.h"

namespace trimesh {
class TriMesh;
}

namespace voxkit {

// A new mesh (the caller owns it): the faces of `mesh` (closed, outward
// oriented), then the hollow's surface, oriented to face the hollow, and the
// lattice's surface with it when the fill is on. Parts thinner than twice
// the wall stay solid; a model too thin everywhere, or a fill ratio of 1,
// comes back whole. Null when there is nothing to hollow (no mesh, no faces,
// a face index out of range, a coordinate not finite), when the thickness is
// not a positive finite number, when the fill is on and a fill field is out
// of range (GyroidFill::fromParameter), when `tracer` asks to stop (it is
// asked throughout), or on an injected failure. `tracer` may be null; it hears
// progress from 0 to 1. Thread-safe: any thread, as the host's job runner
// calls it; the work runs on the task scheduler's threads.
trimesh::TriMesh* hollowMeshAndFill(trimesh::TriMesh* mesh, const HollowingParameter& parameter,
                                    wqglobal::Tracer* tracer);

// The voxel edge used for `mesh`: the wall times the parameter's precision
// (0.5 when outside 0 to 1) over two, so four voxels span the wall at the
// host's 0.5; never below a 4096th of the model's longest side.
double voxelSize(const trimesh::TriMesh& mesh, const HollowingParameter& parameter);

// Test hook: the `call`-th hollowing from now (1 the next one) returns null;
// 0 switches the injection off.
void injectFailureAtCall(int call);

} // namespace voxkit
