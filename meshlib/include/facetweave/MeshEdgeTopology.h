#pragma once
// Working copy of a triangle mesh for operations that need edges: numbered
// undirected edges with face/edge lists, face normals and areas, boundary
// loops, and a few in-place edits (face removal, alignment, transforms).

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "trimesh/Box.h"
#include "trimesh/TriMesh.h"
#include "trimesh/Vec.h"

namespace facetweave {

class MeshEdgeTopology {
public:
    MeshEdgeTopology() = default;
    // Copies vertices, faces and the bounding box (with its valid flag); a
    // mesh facetweave::checkMesh refuses gives an empty topology.
    explicit MeshEdgeTopology(const trimesh::TriMesh* mesh);
    ~MeshEdgeTopology();
    MeshEdgeTopology(const MeshEdgeTopology&) = default;
    MeshEdgeTopology& operator=(const MeshEdgeTopology&) = default;

    // Empties every table except acrossEdges and invalidates the box.
    void clear();
    // Takes the box, faces and vertices of other; other tables stay.
    void assignFrom(const MeshEdgeTopology& other);
    std::unique_ptr<trimesh::TriMesh> toTriMesh() const;

    void computeFaceNormals(bool normalize, bool withAreas);
    // Numbers the edges; run while the edge tables are empty.
    void buildEdges(bool withEdgeFaces, bool withEdgeLengths);
    // Edges with exactly one face, ascending. Builds the edge tables first
    // when edgeFaces is empty. orient turns them against their face for good.
    void collectBoundaryEdges(std::vector<int>& out, bool orient);
    // Chains boundary edges into vertex loops, appended to loops. False when
    // a chain cannot be closed or a loop is shorter than 3; the loops built
    // are returned either way and edges is restored on return.
    bool traceBoundaryLoops(const std::vector<int>& boundaryEdges,
                            std::vector<std::vector<int>>& loops);

    // Binary or ASCII STL of the faces at fileStem + "_bin.stl" / "_ast.stl".
    bool writeSTL(const char* fileStem, bool binary);

    // Removes the listed faces (sorted in place); without keepVertices the
    // remaining vertices are compacted and welded.
    void deleteFaces(std::vector<int>& faceIds, bool keepVertices);
    void updateBox();
    void flattenFacesToBottom(const std::vector<int>& faceIds);
    void largestSmoothRegion(std::vector<int>& out, float threshold);
    trimesh::vec3 dominantNormal(std::vector<int>& region, float threshold);
    void rotateToDirection(const trimesh::vec3& from, const trimesh::vec3& to);
    // Column-major 4x4 matrix (element (r, c) at 4c + r).
    void transformVertices(const std::array<float, 16>& m);
    void translate(const trimesh::vec3& offset);

    // Turns edge e against the winding of its single face; true when swapped.
    bool orientAgainstFace(int edge);

    std::vector<trimesh::vec3> vertices;
    std::vector<trimesh::TriMesh::Face> faces;
    std::vector<trimesh::ivec3> acrossEdges;
    std::vector<std::pair<int, int>> edges;
    std::vector<trimesh::vec3> faceNormals;
    std::vector<float> faceAreas;
    std::vector<float> edgeLengths;
    std::vector<std::array<int, 3>> faceEdges;
    std::vector<std::vector<int>> edgeFaces;
    trimesh::Box<3, float> box;
};

} // namespace facetweave
