/*
 * Gates mesh work on three tests in a fixed order, since the later two dereference the pointer
 * that the first one checks; the first failure logs one warning under the caller's name and
 * returns false.
 */
#include "facetweave/MeshCheck.h"

#include "scrivo/KVLog.h"

namespace facetweave {

bool checkMesh(const trimesh::TriMesh* mesh, const char* caller) {
    if (!mesh) {
        scrivo::KVLog::Instance().warn("{} : null mesh.", caller);
        return false;
    }
    if (!mesh->isConsistent()) {
        scrivo::KVLog::Instance().warn(
            "{} : inconsistent mesh (index out of range or array of wrong length).", caller);
        return false;
    }
    if (!mesh->hasFiniteVertices()) {
        scrivo::KVLog::Instance().warn("{} : a vertex coordinate is not finite.", caller);
        return false;
    }
    return true;
}

} // namespace facetweave
