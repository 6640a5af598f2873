#pragma once
// Edge tables, face removal, smooth regions, border splitting and height
// ordering of face groups, working directly on a trimesh::TriMesh.

#include <utility>
#include <vector>

#include "trimesh/TriMesh.h"
#include "trimesh/Vec.h"

namespace facetweave {

// Numbers the undirected edges (smaller id first, in order of first use).
// Each face's corner ids are sorted ascending in place, so its orientation
// is lost. A null mesh leaves everything untouched.
void buildMeshEdges(trimesh::TriMesh* mesh, std::vector<std::pair<int, int>>& edges,
                    std::vector<std::vector<int>>& faceEdges,
                    std::vector<std::vector<int>>* edgeFaces);

// Deletes the listed faces and the vertices no remaining face uses; the rest
// are renumbered in order of first use. Ids out of range are ignored.
void removeListedFaces(trimesh::TriMesh* mesh, const std::vector<int>& faceIds);

// The largest region of faces whose normals stay within threshold, over the
// mesh's acrossfaces; out is replaced (empty when no region has area).
void largestSmoothRegion(trimesh::TriMesh* mesh, const std::vector<trimesh::vec3>& normals,
                         const std::vector<float>& areas, float threshold, std::vector<int>& out);

// Kept by the caller across calls of splitBorderFaces.
struct BorderSplitState {
    trimesh::TriMesh* mesh = nullptr;
    std::vector<bool> splitFaces;   // split and to be removed by the caller
    std::vector<bool> usedVertices; // already used in a fan
};

// Splits faces first .. end - 1 whose border edge has further border
// vertices lying on it into a fan through them (appended to the faces).
void splitBorderFaces(BorderSplitState& state, int first, int end, bool skipBottom);

// Orders face groups by height span, tallest first; empty groups rank last.
class isTallerFaceGroup {
public:
    explicit isTallerFaceGroup(trimesh::TriMesh* mesh) : mesh_(mesh) {}
    bool operator()(const std::vector<int>& a, const std::vector<int>& b) const;

private:
    trimesh::TriMesh* mesh_;
};

} // namespace facetweave
