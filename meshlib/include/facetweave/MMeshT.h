#pragma once
// Editable adjacency mesh: per-element records with a deleted flag and
// adjacency lists, so faces and vertices can be appended and deleted one at a
// time while neighbourhoods stay queryable. Records link to each other by
// position in their array, so growing an array never invalidates a link;
// compact() renumbers every link in one pass.

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "trimesh/TriMesh.h"
#include "trimesh/Vec.h"

namespace facetweave {

// Index lists with inline room for a vertex's one-ring and faces (eight: a
// cut text's vertices mostly have six to eight, three in four no more) and
// for the three edge neighbours of a face: a mesh of a million records then
// builds and dies without a heap block per record.
template <std::size_t Inline>
using MMeshIndexList = boost::container::small_vector<int, Inline>;

// A vertex record holds what the mesh's passes read and nothing else: a long
// text makes hundreds of thousands, and every byte more is memory the passes
// wait for.
struct MMeshVertex {
    std::uint32_t flags = 0; // bit 0 deleted, bit 12 visit mark (clear between calls)
    int index = -1;
    trimesh::vec3 position;
    int pointTag = -1;               // polyline point the embedding cut it for (R or R + 1), or -1
    MMeshIndexList<8> neighbours;    // one-ring vertex positions
    MMeshIndexList<8> adjacentFaces; // face positions
};

struct MMeshFace {
    std::uint32_t flags = 0; // bit 0 deleted, bit 2 incomplete; others temporary
    int halfEdge = -1;
    int index = -1;
    std::array<int, 3> corners{-1, -1, -1};
    MMeshIndexList<3> neighbours; // faces sharing exactly one edge

    // Corner k mod 3, (k + 1) mod 3 and (k + 2) mod 3 (k >= 0): vertex positions.
    int cornerVertex(int k) const { return corners[k % 3]; }
    int nextCornerVertex(int k) const { return corners[(k + 1) % 3]; }
    int prevCornerVertex(int k) const { return corners[(k + 2) % 3]; }
    int vertexAt(int k) const { return cornerVertex(k); }
    int vertexAfter(int k) const { return nextCornerVertex(k); }
    int vertexBefore(int k) const { return prevCornerVertex(k); }
};

struct MMeshHalfEdge {
    std::uint32_t flags = 0; // bit 0 deleted
    int index = -1;
    int from = -1;
    int to = -1;
    int face = -1;
    int next = -1;
    int twin = -1; // -1 when the edge has no live partner
};

struct EdgeCrossing {
    float t = 0.0f; // parameter along the edge from `from` towards `to`
    int from = -1;
    int to = -1;
};

// Outline groups in x-y: per group (one glyph) its closed contours, the outer
// one and its holes; a contour's last point joins its first.
using OutlineGroups = std::vector<std::vector<std::vector<trimesh::vec2>>>;

class MMeshT {
public:
    static constexpr std::uint32_t kDeleted = 1u;
    static constexpr std::uint32_t kIncomplete = 4u;
    // Region extrusion marks: a letter face (above the bits kept for the
    // mesh's own bookkeeping), a face visited by a rim split, and on vertices
    // a letter vertex and a rim vertex.
    static constexpr std::uint32_t kLetterFace = 1u << 19;
    static constexpr std::uint32_t kSplitVisit = 1u << 20;
    static constexpr std::uint32_t kLetterVertex = 2u;
    static constexpr std::uint32_t kRimVertex = 8u;

    MMeshT();
    // The mesh of the selected faces of source. vertexMap receives source
    // vertex id -> new position, faceMap new face position -> source face id.
    // Ids outside the source are skipped. Lists are built, switches left off.
    MMeshT(const trimesh::TriMesh* source, const std::vector<int>& faceIds,
           std::map<int, int>& vertexMap, std::map<int, int>& faceMap);
    virtual ~MMeshT() = default;

    void reserveCapacity(int vertexCount, int faceCount);

    void appendVertex(const trimesh::vec3& position);
    void appendFace(int a, int b, int c);
    void appendFace(const MMeshVertex& a, const MMeshVertex& b, const MMeshVertex& c);
    void deleteFace(int face);
    void deleteFace(const MMeshFace& face);
    void deleteVertex(int vertex);
    void deleteVertex(const MMeshVertex& vertex);
    void markIncompleteFaces();
    void buildHalfEdges();
    // Drops deleted records (and live faces that lost a corner) and renumbers
    // every link; links to dropped records disappear or become -1.
    void compact();
    void toTriMesh(trimesh::TriMesh* out);
    void exportWithAdjacency(trimesh::TriMesh* out);
    // Fills a closed loop of vertex positions with triangles by ear clipping in
    // x-y, keeping the loop's winding: a simple loop exactly, every vertex
    // kept (facetweave::earClipRing). The loop's own turn decides; clockwise
    // settles a loop of no area. The loop is emptied.
    void earClipLoop(std::vector<int>& loop, bool clockwise);
    // Appends to out each listed live face whose x-y centroid lies inside the
    // groups by the even-odd rule; the crossing counts run on across groups,
    // so a face is appended after every group at which a count is odd. Which
    // side of a contour edge a centroid lies on is decided exactly; a ray
    // through a contour vertex meets one of its two edges. With listOnce a
    // face is appended at most once, after the first such group: a face of
    // the first of many glyphs would otherwise be listed after every glyph.
    void innerFaces(const OutlineGroups& groups, const std::vector<int>& faceList,
                    std::vector<int>& out, bool listOnce = false) const;
    // Moves the listed faces' region by depth along their summed area vector
    // (against it when concave); rim vertices are split and joined to the
    // rest of the surface by side faces wound like their neighbours. Deleted
    // faces and faces with a deleted vertex take no part.
    void extrudeRegion(const std::vector<int>& regionFaces, bool concave, float depth);
    // Appends W = V + offset, hands V's region faces to W and closes each rim
    // edge of V with a side face.
    void splitRimVertex(int vertex, const trimesh::vec3& offset);
    // Writes this mesh, built from result with the two maps (result vertex ->
    // own vertex, own face -> result face), back into result: new vertices
    // and faces are appended, moved region vertices copied, deleted faces
    // erased. The appended vertices follow result's own in order.
    void writeBack(trimesh::TriMesh* result, const std::map<int, int>& vertexMap,
                   const std::map<int, int>& faceMap) const;
    void segmentEdgeCrossings(const std::vector<std::pair<int, int>>& edges, const trimesh::vec3& p,
                              const trimesh::vec3& q, std::vector<EdgeCrossing>& out) const;

    std::vector<MMeshVertex> vertices;
    std::vector<MMeshFace> faces;
    std::vector<MMeshHalfEdge> halfEdges;
    std::array<float, 6> bounds;
    int vertexCount = 0;
    int faceCount = 0;
    bool vvEnabled = true;
    bool vfEnabled = true;
    bool ffEnabled = true;
    bool heEnabled = false;

private:
    int positionOf(const MMeshVertex& v) const;
    bool validVertex(int v) const { return v >= 0 && v < static_cast<int>(vertices.size()); }
    bool validFace(int f) const { return f >= 0 && f < static_cast<int>(faces.size()); }
    void linkFaceNeighbours(int face, bool& conflict);
    void pairNewTwins(int face);
    void rebuildOneRing(int vertex, int deletedFace);

    int deletedVertices_ = 0; // deleted since the mesh was built or compacted
};

// The same test under the name the honeycomb shells use.
inline void faces_inside_polygons(const MMeshT& mesh, const OutlineGroups& groups,
                                  const std::vector<int>& faceList, std::vector<int>& out) {
    mesh.innerFaces(groups, faceList, out);
}

} // namespace facetweave
