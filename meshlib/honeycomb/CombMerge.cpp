// Joining the column mesh, the re-triangulated region and the rest of the
// model into one welded shell.
#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "facetweave/EarClipping.h"
#include "facetweave/EmbedPolylines.h"
#include "facetweave/MMeshT.h"
#include "facetweave/MeshContours.h"
#include "facetweave/MeshEdgeTables.h"
#include "facetweave/PolygonGroup.h"
#include "facetweave/SweepTriangulation.h"
#include "meshlib/honeycomb/CombPipeline.h"
#include "msbase/Weld.h"

namespace facetweave {

namespace {

constexpr double kGridStep = 0.0001; // millimetres per integer unit of the ring nesting test

std::vector<int> allFaces(const MMeshT& mesh) {
    std::vector<int> faces(mesh.faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        faces[i] = static_cast<int>(i);
    }
    return faces;
}

Polyline2D projected(const std::vector<trimesh::vec3>& border) {
    Polyline2D line;
    line.reserve(border.size());
    for (const trimesh::vec3& p : border) {
        line.emplace_back(p[0], p[1]);
    }
    return line;
}

// Cuts the closed polylines into every face of mesh, each call starting with
// none of their points placed, and returns the live faces inside them.
std::vector<int> cutAndFindInside(MMeshT& mesh, std::vector<Polyline2D> lines) {
    const std::lock_guard<std::recursive_mutex> state(letterStateMutex());
    std::vector<std::vector<std::int32_t>>& flags = embeddedPointFlags();
    flags.clear();
    for (const Polyline2D& line : lines) {
        flags.emplace_back(line.size(), 0);
    }
    embedPolylines(mesh, lines, allFaces(mesh), true);
    const OutlineGroups groups{std::vector<std::vector<trimesh::vec2>>(lines.begin(), lines.end())};
    std::vector<int> inside;
    mesh.innerFaces(groups, allFaces(mesh), inside);
    return inside;
}

void appendMesh(trimesh::TriMesh& to, const trimesh::TriMesh& from) {
    const int offset = static_cast<int>(to.vertices.size());
    to.vertices.insert(to.vertices.end(), from.vertices.begin(), from.vertices.end());
    to.faces.reserve(to.faces.size() + from.faces.size());
    for (const auto& f : from.faces) {
        to.faces.emplace_back(f[0] + offset, f[1] + offset, f[2] + offset);
    }
}

void removeRegion(trimesh::TriMesh& aligned, const std::vector<int>& regionFaces) {
    std::vector<bool> drop(aligned.faces.size(), false);
    for (int f : regionFaces) {
        drop[f] = true;
    }
    aligned.removeFaces(drop);
    aligned.removeOrphanVertices();
}

void weld(trimesh::TriMesh& shell) {
    msbase::dumplicateMesh(&shell);
    msbase::mergeNearPoints(&shell, nullptr, 0.004f);
}

// Open-edge split over the first columnFaces faces, then removal of the
// replaced faces and the vertices left unused.
void splitOpenEdges(trimesh::TriMesh& shell, int columnFaces) {
    BorderSplitState state;
    state.mesh = &shell;
    splitBorderFaces(state, 0, columnFaces, false);
    std::vector<bool> drop(shell.faces.size(), false);
    for (std::size_t f = 0; f < state.splitFaces.size() && f < drop.size(); ++f) {
        drop[f] = state.splitFaces[f];
    }
    shell.removeFaces(drop);
    shell.removeOrphanVertices();
}

// The outline loops of the faces (vertex numbers, in the faces' winding);
// false when a corner starts two border edges (the faces touch at a point).
bool regionOutlines(const trimesh::TriMesh& mesh, const std::vector<int>& faces,
                    std::vector<std::vector<int>>& loops) {
    std::map<std::pair<int, int>, int> uses;
    for (int f : faces) {
        for (int k = 0; k < 3; ++k) {
            ++uses[{mesh.faces[f][k], mesh.faces[f][(k + 1) % 3]}];
        }
    }
    std::map<int, int> after;
    for (const auto& [edge, count] : uses) {
        if (count == 1 && uses.find({edge.second, edge.first}) == uses.end()) {
            if (!after.emplace(edge.first, edge.second).second) {
                return false;
            }
        }
    }
    while (!after.empty()) {
        std::vector<int>& loop = loops.emplace_back();
        int v = after.begin()->first;
        while (true) {
            const auto it = after.find(v);
            if (it == after.end()) {
                break;
            }
            loop.push_back(v);
            v = it->second;
            after.erase(it);
        }
        if (v != loop.front() || loop.size() < 3) {
            return false;
        }
    }
    return true;
}

// The flat region triangulated anew around the column openings, from its
// exact outline and the openings' exact corners: cutting the openings into
// the old faces moved corners lying on an old edge off their column.
bool regionAroundOpenings(const trimesh::TriMesh& aligned, const std::vector<int>& regionFaces,
                          const std::vector<std::vector<trimesh::vec3>>& openings,
                          trimesh::TriMesh& flat) {
    std::vector<std::vector<int>> outlines;
    if (!regionOutlines(aligned, regionFaces, outlines) || outlines.empty()) {
        return false;
    }
    std::vector<trimesh::dvec2> points;
    std::vector<std::vector<int>> rings;
    for (const std::vector<int>& loop : outlines) {
        std::vector<int>& ring = rings.emplace_back();
        for (int v : loop) {
            ring.push_back(static_cast<int>(points.size()));
            flat.vertices.push_back(aligned.vertices[v]);
            points.emplace_back(double(aligned.vertices[v][0]), double(aligned.vertices[v][1]));
        }
    }
    for (const std::vector<trimesh::vec3>& opening : openings) {
        std::vector<int>& ring = rings.emplace_back();
        for (const trimesh::vec3& p : opening) {
            ring.push_back(static_cast<int>(points.size()));
            flat.vertices.push_back(p);
            points.emplace_back(double(p[0]), double(p[1]));
        }
    }
    // The rings never cross, so the flat area is their even-odd fill: a ring
    // inside an even number of others bounds it from outside, one inside an
    // odd number from inside. Nesting goes deeper than outline and openings:
    // the border round a cluster of columns has an inner ring where the
    // cluster surrounds a hole of the region, and the flat ring between the
    // two belongs to the region again.
    std::vector<ClipperLib::Path> paths;
    paths.reserve(rings.size());
    for (const std::vector<int>& ring : rings) {
        std::vector<trimesh::vec3> corners;
        corners.reserve(ring.size());
        for (int v : ring) {
            corners.push_back(flat.vertices[v]);
        }
        paths.push_back(polygonToGridPath(corners, kGridStep).front());
    }
    std::vector<std::vector<std::size_t>> containers(rings.size());
    for (std::size_t r = 0; r < rings.size(); ++r) {
        for (std::size_t s = 0; s < rings.size(); ++s) {
            if (s != r && !paths[r].empty() &&
                ClipperLib::PointInPolygon(paths[r].front(), paths[s]) == 1) {
                containers[r].push_back(s);
            }
        }
    }
    const auto signedArea = [&](const std::vector<int>& ring) {
        double a = 0.0;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const trimesh::dvec2& p = points[ring[i]];
            const trimesh::dvec2& q = points[ring[(i + 1) % ring.size()]];
            a += p[0] * q[1] - q[0] * p[1];
        }
        return a;
    };
    for (std::size_t r = 0; r < rings.size(); ++r) {
        const bool outer = containers[r].size() % 2 == 0;
        if ((signedArea(rings[r]) > 0.0) != outer) {
            std::reverse(rings[r].begin(), rings[r].end());
        }
    }
    std::vector<RingTriangle> triangles;
    if (!sweepTriangulate(points, rings, triangles)) {
        // Ring by ring: each outer ring with the rings directly inside it.
        triangles.clear();
        for (std::size_t o = 0; o < rings.size(); ++o) {
            if (containers[o].size() % 2 != 0) {
                continue;
            }
            std::vector<std::vector<int>> holes;
            for (std::size_t h = 0; h < rings.size(); ++h) {
                const auto& in = containers[h];
                if (in.size() == containers[o].size() + 1 &&
                    std::find(in.begin(), in.end(), o) != in.end()) {
                    holes.push_back(rings[h]);
                }
            }
            std::vector<RingTriangle> piece;
            if (!earClipWithHoles(points, rings[o], holes, piece)) {
                return false;
            }
            triangles.insert(triangles.end(), piece.begin(), piece.end());
        }
    }
    for (const RingTriangle& t : triangles) {
        flat.faces.emplace_back(t[0], t[1], t[2]);
    }
    return true;
}

} // namespace

void mergeShell(trimesh::TriMesh& aligned, trimesh::TriMesh& columns,
                const std::vector<int>& regionFaces) {
    const std::vector<std::vector<trimesh::vec3>> borders = GetOpenMeshBoundarys(&columns);
    trimesh::TriMesh flat;
    if (borders.empty() || !regionAroundOpenings(aligned, regionFaces, borders, flat)) {
        flat.clear();
        std::map<int, int> vertexMap;
        std::map<int, int> faceMap;
        MMeshT region(&aligned, regionFaces, vertexMap, faceMap);
        std::vector<Polyline2D> lines;
        lines.reserve(borders.size());
        for (const auto& border : borders) {
            lines.push_back(projected(border));
        }
        if (!lines.empty()) {
            for (int f : cutAndFindInside(region, std::move(lines))) {
                region.deleteFace(f);
            }
        }
        region.toTriMesh(&flat);
    }
    removeRegion(aligned, regionFaces);
    for (auto& f : flat.faces) {
        const trimesh::vec3& a = flat.vertices[f[0]];
        const trimesh::vec3 n = trimesh::cross(flat.vertices[f[1]] - a, flat.vertices[f[2]] - a);
        if (n[2] > 0.0f) {
            std::swap(f[1], f[2]);
        }
    }
    const int columnFaces = static_cast<int>(columns.faces.size());
    appendMesh(columns, flat);
    appendMesh(columns, aligned);
    weld(columns);
    if (columns.vertices.empty() && columns.faces.empty()) {
        return;
    }
    splitOpenEdges(columns, columnFaces);
}

} // namespace facetweave
