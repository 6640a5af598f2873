/*
 * Turns a mesh into one flat outline of its downward area. Faces with a negative normal z are
 * marked, the border between marked and unmarked faces is walked into vertex loops, and the loops
 * are rotated, dropped onto the xy plane and united. If several large pieces remain, they are
 * joined by bridges and wrapped in a concave hull; a single piece is used as it is. Between
 * projection and output the coordinates are integers at 1000 per mesh unit, so the lengths 1000,
 * 1.415 and 100 are thousandths of that unit.
 */
#include "facetweave/MeshConcave.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "facetweave/AABB.h"
#include "facetweave/ClipperCoordinate.h"
#include "facetweave/DelaunayTriangulation.h"
#include "facetweave/FaceTopology.h"

namespace facetweave {

// Adds points along long edges and keeps every original point. A closed path also gets its
// last-to-first edge, so its first point is repeated at the end. The empty check must come first,
// as n - 1 would wrap around for an open path.
void densifyPath(ClipperLib::Path& path, std::int64_t step, bool open) {
    if (path.empty() || step <= 0) {
        return;
    }
    ClipperLib::Path result{path.front()};
    const std::size_t n = path.size();
    const std::size_t edgeCount = open ? n - 1 : n;
    for (std::size_t j = 0; j < edgeCount; ++j) {
        const ClipperLib::IntPoint& a = path[j];
        const ClipperLib::IntPoint& b = path[(j + 1) % n];
        const std::int64_t dx = b.X - a.X;
        const std::int64_t dy = b.Y - a.Y;
        const std::int64_t g =
            clampedInt64(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
        if (step < g && g / step > 1) {
            // Stops before the last whole step, so the final gap is between one and two steps
            // long. With step 1000 and g 2500 the bound is 2000, which adds one point at 1000 and
            // leaves a gap of 1500. An edge shorter than two steps gets none.
            for (std::int64_t h = step; h < (g / step) * step; h += step) {
                const float t = float(h) / float(g);
                result.emplace_back(a.X + clampedInt64(t * float(dx)),
                                    a.Y + clampedInt64(t * float(dy)));
            }
        }
        result.push_back(b);
    }
    path = std::move(result);
}

namespace {

// Recursive split at the point farthest from the chord. Each call emits its first point but not
// its last, so a split point shared by two halves appears once and the caller must append the
// final point.
void simplifyInto(const ClipperLib::Path& path, std::size_t first, std::size_t last, double epsilon,
                  ClipperLib::Path& out) {
    const double ax = double(path[first].X);
    const double ay = double(path[first].Y);
    double dx = double(path[last].X) - ax;
    double dy = double(path[last].Y) - ay;
    const double length = std::hypot(dx, dy);
    // When both ends coincide the direction stays zero, t becomes 0 and d is the plain distance
    // from the first point, so a path that returns to its start can still be split.
    if (length != 0.0) {
        dx /= length;
        dy /= length;
    }
    double farthest = -1.0;
    std::size_t split = first;
    for (std::size_t i = first + 1; i < last; ++i) {
        const double wx = double(path[i].X) - ax;
        const double wy = double(path[i].Y) - ay;
        const double t = wx * dx + wy * dy;
        const double d = std::hypot(wx - t * dx, wy - t * dy);
        if (d > farthest) {
            farthest = d;
            split = i;
        }
    }
    // split stays equal to first when there is no point between the ends, which ends the
    // recursion.
    if (split != first && farthest > epsilon) {
        simplifyInto(path, first, split, epsilon, out);
        simplifyInto(path, split, last, epsilon, out);
    } else {
        out.push_back(path[first]);
    }
}

// Per vertex: (neighbour, mark) with mark 2 on a -> b and 1 on b -> a for a
// directed border edge a -> b, 0 otherwise.
using Adjacency = std::vector<std::vector<std::pair<int, char>>>;

// Returns a pointer into the list of a, or null when b is not a neighbour. It is valid only while
// that list does not grow, so all neighbours are entered before any mark is set.
char* markOf(Adjacency& adjacency, int a, int b) {
    for (auto& [v, mark] : adjacency[a]) {
        if (v == b) {
            return &mark;
        }
    }
    return nullptr;
}

// Needs one downward flag per face. Border edges keep the direction of the marked face they belong
// to, and the walks follow that direction.
std::vector<std::vector<int>> borderLoops(const FaceTopology& topo,
                                          const std::vector<bool>& downward) {
    Adjacency adjacency(topo.vertex_faces.size());
    for (std::size_t v = 0; v < adjacency.size(); ++v) {
        for (int f : topo.vertex_faces[v]) {
            for (int c : topo.faces[f].vertices) {
                if (c == static_cast<int>(v)) {
                    continue;
                }
                auto& list = adjacency[v];
                // Two faces sharing an edge both offer the same neighbour; one entry per neighbour
                // is kept because markOf stops at the first match.
                if (std::none_of(list.begin(), list.end(),
                                 [c](const auto& e) { return e.first == c; })) {
                    list.emplace_back(c, 0);
                }
            }
        }
    }
    for (std::size_t f = 0; f < topo.faces.size(); ++f) {
        if (!downward[f]) {
            continue;
        }
        const TopologyFace& face = topo.faces[f];
        for (int k = 0; k < 3; ++k) {
            const int g = face.neighbours[k];
            // An edge is on the border when nothing lies across it or the face across it is
            // unmarked.
            if (g != -1 && downward[g]) {
                continue;
            }
            const int a = face.vertices[k];
            const int b = face.vertices[(k + 1) % 3];
            if (char* m = markOf(adjacency, a, b)) {
                *m = 2;
            }
            if (char* m = markOf(adjacency, b, a)) {
                *m = 1;
            }
        }
    }
    std::vector<std::vector<int>> loops;
    for (std::size_t d = 0; d < adjacency.size(); ++d) {
        const auto& list = adjacency[d];
        if (std::none_of(list.begin(), list.end(), [](const auto& e) { return e.second == 0; })) {
            continue;
        }
        std::vector<int> walk{static_cast<int>(d)};
        int current = static_cast<int>(d);
        for (bool firstStep = true;; firstStep = false) {
            auto& here = adjacency[current];
            int next = -1;
            if (firstStep) {
                const auto it = std::find_if(here.begin(), here.end(),
                                             [](const auto& e) { return e.second == 2; });
                next = it == here.end() ? -1 : it->first;
            } else {
                // The direction of the search matters only where a vertex has several outgoing
                // border edges: the first step takes the earliest entry, later steps the latest.
                const auto it = std::find_if(here.rbegin(), here.rend(),
                                             [](const auto& e) { return e.second == 2; });
                next = it == here.rend() ? -1 : it->first;
            }
            if (next < 0) {
                break;
            }
            *markOf(adjacency, current, next) = 0;
            // Each step uses up one mark 2, so the walk must end even if it never gets back to its
            // start.
            if (char* back = markOf(adjacency, next, current)) {
                *back = 0;
            }
            if (next == static_cast<int>(d)) {
                break;
            }
            walk.push_back(next);
            current = next;
        }
        // Fewer than three vertices enclose no area.
        if (walk.size() > 2) {
            loops.push_back(std::move(walk));
        }
    }
    return loops;
}

ClipperLib::IntPoint boxCentre(const ClipperLib::Path& path) {
    const AABB box{ConstPolygonRef(path)};
    return {(box.min.X + box.max.X) / 2, (box.min.Y + box.max.Y) / 2};
}

} // namespace

// Treats the path as open: both end points are kept whatever epsilon is. A path of fewer than two
// points gives an empty result.
ClipperLib::Path simplifyPath(const ClipperLib::Path& path, double epsilon) {
    ClipperLib::Path result;
    if (path.size() < 2) {
        return result;
    }
    simplifyInto(path, 0, path.size() - 1, epsilon, result);
    result.push_back(path.back());
    return result;
}

void meshConcave(trimesh::TriMesh* mesh, std::vector<trimesh::vec3>& outline,
                 const trimesh::quaternion& rotation, const trimesh::vec3& scale) {
    outline.clear();
    FaceTopology topo;
    if (!topo.build(mesh)) {
        return;
    }

    std::vector<bool> downward(topo.faces.size(), false);
    for (std::size_t f = 0; f < topo.faces.size(); ++f) {
        const auto& c = topo.faces[f].vertices;
        const trimesh::vec3& p0 = mesh->vertices[c[0]];
        const trimesh::vec3 n =
            trimesh::cross(mesh->vertices[c[1]] - p0, mesh->vertices[c[2]] - p0);
        const float length = trimesh::len(n);
        // The length test comes first so that a face without area is never divided by zero and
        // counts as not facing down.
        downward[f] = length > 0.0f && n[2] / length < 0.0f;
    }

    ClipperLib::Clipper merger;
    for (const std::vector<int>& loop : borderLoops(topo, downward)) {
        ClipperLib::Path path;
        path.reserve(loop.size());
        for (int v : loop) {
            const trimesh::vec3 r = rotation.rotate(mesh->vertices[v]);
            path.emplace_back(clampedCoordinate(double(r[0]) * 1000.0),
                              clampedCoordinate(double(r[1]) * 1000.0));
        }
        // The union below fills only positive winding, so a clockwise loop would vanish. Turning
        // every loop the same way also means that a loop around a hole is filled in.
        if (ClipperLib::Area(path) < 0.0) {
            std::reverse(path.begin(), path.end());
        }
        merger.AddPath(path, ClipperLib::ptSubject, true);
    }
    ClipperLib::Paths merged;
    merger.Execute(ClipperLib::ctUnion, merged, ClipperLib::pftPositive, ClipperLib::pftPositive);

    std::vector<double> areas(merged.size());
    double largest = 0.0;
    // merged.size() stands for "none found"; only a path with positive area can replace it.
    std::size_t main = merged.size();
    for (std::size_t i = 0; i < merged.size(); ++i) {
        areas[i] = ClipperLib::Area(merged[i]);
        if (areas[i] > largest) {
            largest = areas[i];
            main = i;
        }
    }
    if (main == merged.size()) {
        return; // nothing faces down
    }
    std::vector<ClipperLib::Path> selected{std::move(merged[main])};
    for (std::size_t i = 0; i < merged.size(); ++i) {
        // The main path has been moved from and must be skipped. Others need at least 5 percent of
        // its area: with a largest area of 2000000 the limit is 100000. Holes have negative area
        // and drop out here.
        if (i == main || !(0.05 * largest <= areas[i])) {
            continue;
        }
        // One point strictly outside the main path is enough; PointInPolygon returns 0 only for
        // outside, not for points on the edge.
        const bool outside =
            std::any_of(merged[i].begin(), merged[i].end(), [&](const ClipperLib::IntPoint& p) {
                return ClipperLib::PointInPolygon(p, selected.front()) == 0;
            });
        if (outside) {
            selected.push_back(std::move(merged[i]));
        }
    }

    ClipperLib::Path working;
    if (selected.size() == 1) {
        working = std::move(selected.front());
    } else {
        for (std::size_t k = 0; k < selected.size(); ++k) {
            const ClipperLib::IntPoint centre = boxCentre(selected[k]);
            densifyPath(selected[k], 1000, false);
            if (k >= 1) {
                // Links the box centre of the previous piece to this one, so the hull gets points
                // across the gap. Pieces are chained in the order of selection, not by distance.
                ClipperLib::Path bridge{boxCentre(selected[k - 1]), centre};
                densifyPath(bridge, 1000, true);
                working.insert(working.end(), bridge.begin(), bridge.end());
            }
            working.insert(working.end(), selected[k].begin(), selected[k].end());
        }
        working = concaveHullOfPath(working, 0.1);
    }
    ClipperLib::CleanPolygon(working, 1.415);
    // The tolerance of 100 lets the outline deviate by 0.1 mesh units, before scaling.
    const ClipperLib::Path simplified = simplifyPath(working, 100.0);
    outline.reserve(simplified.size());
    for (const ClipperLib::IntPoint& p : simplified) {
        // Scale is applied last, so the tolerances above do not depend on it; scale[2] is not
        // used.
        outline.emplace_back(static_cast<float>(double(p.X) / 1000.0 * double(scale[0])),
                             static_cast<float>(double(p.Y) / 1000.0 * double(scale[1])), 0.0f);
    }
}

} // namespace facetweave
