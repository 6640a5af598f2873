#pragma once
// The engine's mesh machinery on one of the host's meshes, without a scene:
// what the repair found, a horizontal cut, and the operating system's repair.

#include "trimesh/TriMesh.h"

#include <wqglobal/Tracer.h>

#include <string>
#include <vector>

namespace stratum {

struct CheckInfo {
    // Tooltip text; empty when nothing was repaired and nothing is left.
    std::string message;
    // "obj_warning" when there is something to say.
    std::string iconName;
};

// Repairs a copy of the mesh and says how many errors were repaired and how
// many open edges remain. A mesh whose faces name vertices it does not have
// cannot be repaired: the message says so. A null or empty mesh gives nothing.
CheckInfo checkMesh(trimesh::TriMesh* mesh);

// Sets a copy of the mesh on the bed, cuts it at `height` and appends the
// kept part (mode 1: the lower one, any other: the upper one) as a new mesh
// the caller owns, in the part's own coordinates. Always true.
bool cut_horizontal(trimesh::TriMesh* mesh, float height, std::vector<trimesh::TriMesh*>& parts,
                    int mode);

// The mesh repaired by the operating system's repair service, as a new mesh
// the caller owns; null when the service failed, is missing or the tracer (may
// be null) asked to stop.
trimesh::TriMesh* repairMesh(trimesh::TriMesh* mesh, wqglobal::Tracer* tracer);

} // namespace stratum
