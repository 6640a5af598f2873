// Flattening a region without driving faces through the model: the faces
// whose corners move are checked, with the faces near them, by CGAL's exact
// self-intersection test before and after the move.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/box_intersection_d.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <map>
#include <utility>

#include "meshlib/honeycomb/CombPipeline.h"

namespace facetweave {

namespace {

using CrossingKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CrossingMesh = CGAL::Surface_mesh<CrossingKernel::Point_3>;
using FaceBox = CGAL::Box_intersection_d::Box_with_info_d<double, 3, int>;

bool distinctCorners(const trimesh::TriMesh::Face& f) {
    return f[0] != f[1] && f[1] != f[2] && f[2] != f[0];
}

FaceBox faceBox(const std::vector<trimesh::vec3>& vertices, const trimesh::TriMesh::Face& face,
                int f) {
    double lo[3];
    double hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = hi[k] = double(vertices[face[0]][k]);
        for (int c = 1; c < 3; ++c) {
            lo[k] = std::min(lo[k], double(vertices[face[c]][k]));
            hi[k] = std::max(hi[k], double(vertices[face[c]][k]));
        }
    }
    return FaceBox(lo, hi, f);
}

// The pairs of the listed faces that cross or overlap beyond a shared corner
// or edge, as positions in the list, sorted. Corners are joined by position,
// as the merge welds them: a level of the region flattened onto another
// brings its corners onto the other's, which touch without crossing. Faces
// left without area (a wall squashed flat between two levels, or a face
// with two corners joined) are left out, as CGAL leaves them: they cross
// nothing, and the merge takes them away.
std::vector<std::pair<int, int>> crossingPairs(const std::vector<trimesh::vec3>& vertices,
                                               const std::vector<trimesh::TriMesh::Face>& faces,
                                               const std::vector<int>& list) {
    std::vector<CrossingKernel::Point_3> points;
    std::vector<std::array<std::size_t, 3>> polygons;
    std::vector<int> owner; // list position of each polygon
    std::map<std::array<float, 3>, std::size_t> atPosition;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::array<std::size_t, 3> polygon{};
        for (int k = 0; k < 3; ++k) {
            const trimesh::vec3& p = vertices[faces[list[i]][k]];
            const auto [at, added] =
                atPosition.emplace(std::array<float, 3>{p[0], p[1], p[2]}, points.size());
            if (added) {
                points.emplace_back(p[0], p[1], p[2]);
            }
            polygon[k] = at->second;
        }
        if (polygon[0] != polygon[1] && polygon[1] != polygon[2] && polygon[2] != polygon[0]) {
            polygons.push_back(polygon);
            owner.push_back(int(i));
        }
    }
    // The mesh type takes manifold corners only: orienting splits the others
    // (faces touching there then count as meeting) and keeps the polygons'
    // order, so that face n of the mesh is polygon n.
    namespace PMP = CGAL::Polygon_mesh_processing;
    if (!PMP::is_polygon_soup_a_polygon_mesh(polygons)) {
        PMP::orient_polygon_soup(points, polygons);
    }
    CrossingMesh mesh;
    PMP::polygon_soup_to_polygon_mesh(points, polygons, mesh);
    std::vector<std::pair<CrossingMesh::Face_index, CrossingMesh::Face_index>> found;
    PMP::self_intersections(mesh, std::back_inserter(found));
    std::vector<std::pair<int, int>> pairs;
    pairs.reserve(found.size());
    for (const auto& [a, b] : found) {
        if (a != b) {
            const int p = owner[a.idx()];
            const int q = owner[b.idx()];
            pairs.emplace_back(std::min(p, q), std::max(p, q));
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

} // namespace

bool flattenWithoutNewCrossings(std::vector<trimesh::vec3>& vertices,
                                const std::vector<trimesh::TriMesh::Face>& faces,
                                const std::vector<int>& list) {
    const std::vector<trimesh::vec3> before = vertices;
    flattenCorners(vertices, faces, list);

    std::vector<FaceBox> moved;
    std::vector<FaceBox> all;
    all.reserve(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const trimesh::TriMesh::Face& face = faces[f];
        if (!distinctCorners(face)) {
            continue;
        }
        all.push_back(faceBox(vertices, face, int(f)));
        if (before[face[0]][2] != vertices[face[0]][2] ||
            before[face[1]][2] != vertices[face[1]][2] ||
            before[face[2]][2] != vertices[face[2]][2]) {
            moved.push_back(all.back());
        }
    }
    if (moved.empty()) {
        return true;
    }
    // Only faces whose box meets a moved face's box where it now lies can
    // have come to cross it.
    std::vector<char> near(faces.size(), 0);
    CGAL::box_intersection_d(moved.begin(), moved.end(), all.begin(), all.end(),
                             [&](const FaceBox& a, const FaceBox& b) {
                                 near[std::size_t(a.info())] = 1;
                                 near[std::size_t(b.info())] = 1;
                             });
    std::vector<int> nearby;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (near[f]) {
            nearby.push_back(int(f));
        }
    }
    const auto had = crossingPairs(before, faces, nearby);
    const auto has = crossingPairs(vertices, faces, nearby);
    return std::includes(had.begin(), had.end(), has.begin(), has.end());
}

} // namespace facetweave
