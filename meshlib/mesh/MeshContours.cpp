/*
 * Handles closed contours in two forms: loops of vertex indices on a mesh, and 2D contours that go
 * through Clipper. Border loops are found as indices, which can be turned into points or given to
 * the triangulation, which closes them with faces on existing vertices. Separate from these, a
 * flood fill gathers faces whose normals are close to that of a seed face.
 */
#include "facetweave/MeshContours.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "facetweave/MeshCheck.h"
#include "facetweave/MeshEdgeTopology.h"
#include "facetweave/PolygonTriangulate.h"
#include "msbase/FaceNormal.h"

namespace facetweave {

namespace {
constexpr double kEpsilon = 2.220446049250313e-16;
}

bool openBoundaryLoops(const trimesh::TriMesh* mesh, std::vector<std::vector<int>>& loops,
                       const char* caller) {
    if (!checkMesh(mesh, caller)) {
        return false;
    }
    MeshEdgeTopology topology(mesh);
    std::vector<int> boundary;
    // The topology is newly made, so this call also builds the edge tables; the loops hold indices
    // into the mesh's own vertices.
    topology.collectBoundaryEdges(boundary, false);
    return topology.traceBoundaryLoops(boundary, loops);
}

std::vector<std::vector<trimesh::vec3>> GetOpenMeshBoundarys(trimesh::TriMesh* mesh) {
    std::vector<std::vector<trimesh::vec3>> result;
    std::vector<std::vector<int>> loops;
    if (!openBoundaryLoops(mesh, loops, "facetweave::GetOpenMeshBoundarys")) {
        return result;
    }
    result.reserve(loops.size());
    for (const std::vector<int>& loop : loops) {
        std::vector<trimesh::vec3>& points = result.emplace_back();
        points.reserve(loop.size());
        for (int v : loop) {
            points.push_back(mesh->vertices[v]);
        }
    }
    return result;
}

// Sums twice the signed area. The square (0,0), (1,0), (1,1), (0,1) gives 2 and is not clockwise;
// an empty or collinear contour gives 0 and counts as clockwise.
bool contour_is_cw(const Contour& contour) {
    double s = 0.0;
    for (std::size_t i = 0; i < contour.size(); ++i) {
        const trimesh::dvec2& a = contour[i];
        const trimesh::dvec2& b = contour[(i + 1) % contour.size()];
        s += a[0] * b[1] - a[1] * b[0];
    }
    return s < kEpsilon;
}

// Tests for shared area, not for crossing edges, so a contour lying wholly inside the other also
// counts.
bool contour_is_intersect(const Contour& a, const Contour& b) {
    ClipperLib::Clipper clipper;
    clipper.AddPath(contour_to_path(a), ClipperLib::ptSubject, true);
    clipper.AddPath(contour_to_path(b), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    clipper.Execute(ClipperLib::ctIntersection, solution, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    return !solution.empty();
}

// For an empty contour or a near-zero delta it returns true and leaves out untouched, as it also
// does when it returns false.
bool offset_contour(double delta, const Contour& in, Contour& out) {
    if (in.empty() || std::abs(delta) < kEpsilon) {
        return true;
    }
    ClipperLib::ClipperOffset offsetter(2.0, 0.25);
    // Replaces the 0.25 given to the constructor. At 1000000 integer units per contour unit, arcs
    // may deviate by 0.1.
    offsetter.ArcTolerance = 100000.0;
    offsetter.AddPath(contour_to_path(in), ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    offsetter.Execute(solution, delta * 1000000.0);
    if (solution.empty()) {
        return false; // the offset swallowed the contour
    }
    ClipperLib::Path simplified;
    // Only the first resulting path is used, even if the offset splits the contour.
    simplify_contour(solution.front(), 400000.0, simplified);
    out = path_to_contour(simplified);
    return true;
}

void triangulate(trimesh::TriMesh* mesh, const std::vector<int>& loop) {
    if (!checkMesh(mesh, "facetweave::triangulate")) {
        return;
    }
    std::vector<IndexedPoint> polygon;
    polygon.reserve(loop.size());
    for (int v : loop) {
        if (v < 0 || static_cast<std::size_t>(v) >= mesh->vertices.size()) {
            return; // not a loop of this mesh
        }
        const trimesh::vec3& p = mesh->vertices[v];
        // Each point carries its vertex index, so the triangles come back in mesh indices and no
        // vertex is added. Faces are appended only after the whole loop has passed the range
        // check.
        polygon.push_back({p[0], p[1], p[2], v});
    }
    for (const trimesh::ivec3& t : polygon_triangulate(polygon)) {
        mesh->faces.emplace_back(t[0], t[1], t[2]);
    }
}

// Appends to out without clearing it. Candidates are compared with the seed's normal, not with
// their neighbour's, so a gently curved surface cannot drift beyond maxAngle degrees.
void findNeignborFacesOfSameAsNormal(trimesh::TriMesh* mesh, int seed, float maxAngle,
                                     std::vector<int>& out) {
    if (!checkMesh(mesh, "facetweave::findNeignborFacesOfSameAsNormal") || seed < 0 ||
        static_cast<std::size_t>(seed) >= mesh->faces.size()) {
        return;
    }
    mesh->buildAcrossEdgeMap();
    out.push_back(seed);
    const trimesh::vec3 ns = msbase::getFaceNormal(mesh, seed, true);
    std::vector<char> visited(mesh->faces.size(), 0);
    std::deque<int> queue{seed};
    while (!queue.empty()) {
        const int f = queue.front();
        queue.pop_front();
        visited[f] = 1;
        for (int k = 0; k < 3; ++k) {
            const int g = mesh->acrossfaces[f][k];
            if (g < 0 || visited[g]) {
                continue;
            }
            // Rounding can push the dot product just past 1, where acos would give NaN.
            const float c =
                std::clamp(trimesh::dot(ns, msbase::getFaceNormal(mesh, g, true)), -1.0f, 1.0f);
            const auto angle = static_cast<float>(std::acos(c) * 180.0 / 3.141592653589793);
            if (angle < maxAngle) {
                // Marked when queued, so a face reachable from two sides is listed once.
                visited[g] = 1;
                queue.push_back(g);
                out.push_back(g);
            }
        }
    }
}

} // namespace facetweave
