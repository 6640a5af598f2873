#pragma once
// Stand-in for the voxel library's hollowing call. The host's library builds
// the shell (and the optional inner lattice) through a sparse volume grid;
// this stand-in is NOT that: it offsets a copy of the surface inward along
// the vertex normals by the wall thickness and adds it, turned inside out,
// to the outer surface. It draws no lattice (the fill fields are accepted
// and not used) and does not repair self-intersections of the inner copy.

#include "voxkit/HollowingParameter.h"
#include "wqglobal/Tracer.h"

namespace trimesh {
class TriMesh;
}

namespace voxkit {

// A new mesh (the caller owns it): the outer surface of `mesh` followed by
// its inward offset, oriented to face the hollow. Null when there is
// nothing to hollow (no mesh, no faces, a face index out of range), when the
// thickness is not a positive finite number, when `tracer` asks to stop, or
// on an injected failure. `tracer` may be null; it hears progress only.
// Thread-safe: any thread, as the host's job runner calls it.
trimesh::TriMesh* hollowMeshAndFill(trimesh::TriMesh* mesh, const HollowingParameter& parameter,
                                    wqglobal::Tracer* tracer);

// Test hook: the `call`-th hollowing from now (1 the next one) returns null;
// 0 switches the injection off.
void injectFailureAtCall(int call);

} // namespace voxkit
