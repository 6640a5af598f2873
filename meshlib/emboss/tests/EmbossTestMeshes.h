#pragma once
// Small editable meshes and checks shared by the emboss tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "facetweave/EmbedPolylines.h"
#include "facetweave/MMeshT.h"
#include "testing/SplitMix.hpp"

namespace embosstest {

using facetweave::MMeshT;
using trimesh::vec2;
using trimesh::vec3;

inline MMeshT meshOf(const std::vector<vec3>& points,
                     const std::vector<std::array<int, 3>>& faces) {
    MMeshT m;
    for (const vec3& p : points) {
        m.appendVertex(p);
    }
    for (const auto& f : faces) {
        m.appendFace(f[0], f[1], f[2]);
    }
    return m;
}

inline std::vector<int> liveFaces(const MMeshT& m) {
    std::vector<int> out;
    for (const facetweave::MMeshFace& f : m.faces) {
        if ((f.flags & MMeshT::kDeleted) == 0) {
            out.push_back(f.index);
        }
    }
    return out;
}

inline std::vector<int> allFaces(const MMeshT& m) {
    std::vector<int> out;
    for (std::size_t i = 0; i < m.faces.size(); ++i) {
        out.push_back(int(i));
    }
    return out;
}

inline double signedAreaXY(const MMeshT& m, int face) {
    const auto& c = m.faces[face].corners;
    const vec3& a = m.vertices[c[0]].position;
    const vec3& b = m.vertices[c[1]].position;
    const vec3& d = m.vertices[c[2]].position;
    return 0.5 * ((double(b[0]) - a[0]) * (double(d[1]) - a[1]) -
                  (double(b[1]) - a[1]) * (double(d[0]) - a[0]));
}

inline double totalAreaXY(const MMeshT& m) {
    double s = 0.0;
    for (int f : liveFaces(m)) {
        s += signedAreaXY(m, f);
    }
    return s;
}

// Directed uses of each undirected live edge: every edge lies in at most two
// faces, and two faces use it in opposite directions. Returns the count of
// edges used once (the open border).
inline int expectManifoldEdges(const MMeshT& m) {
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> uses;
    for (int f : liveFaces(m)) {
        const auto& c = m.faces[f].corners;
        for (int k = 0; k < 3; ++k) {
            const int a = c[k];
            const int b = c[(k + 1) % 3];
            uses[{std::min(a, b), std::max(a, b)}].push_back({a, b});
        }
    }
    int border = 0;
    for (const auto& [edge, list] : uses) {
        EXPECT_LE(list.size(), 2u) << "edge " << edge.first << "-" << edge.second;
        if (list.size() == 2) {
            EXPECT_EQ(list[0].first, list[1].second) << "edge " << edge.first << "-" << edge.second;
        }
        border += list.size() == 1 ? 1 : 0;
    }
    return border;
}

inline double distanceToSegment(const vec3& p, const vec2& a, const vec2& b) {
    const double dx = double(b[0]) - a[0];
    const double dy = double(b[1]) - a[1];
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((double(p[0]) - a[0]) * dx + (double(p[1]) - a[1]) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a[0] + t * dx - p[0];
    const double ey = a[1] + t * dy - p[1];
    return std::sqrt(ex * ex + ey * ey);
}

// Length of the live mesh edges lying on segment a-b (both ends within tol).
inline double edgeLengthAlong(const MMeshT& m, const vec2& a, const vec2& b, double tol) {
    std::map<std::pair<int, int>, double> edges;
    for (int f : liveFaces(m)) {
        const auto& c = m.faces[f].corners;
        for (int k = 0; k < 3; ++k) {
            const int u = c[k];
            const int v = c[(k + 1) % 3];
            const vec3& pu = m.vertices[u].position;
            const vec3& pv = m.vertices[v].position;
            if (distanceToSegment(pu, a, b) < tol && distanceToSegment(pv, a, b) < tol) {
                edges[{std::min(u, v), std::max(u, v)}] =
                    std::hypot(double(pu[0]) - pv[0], double(pu[1]) - pv[1]);
            }
        }
    }
    double s = 0.0;
    for (const auto& e : edges) {
        s += e.second;
    }
    return s;
}

// A square [0, size]^2 as a grid of cells with jittered inner points and a
// diagonal chosen per cell by the generator.
inline MMeshT randomSquare(testing_support::SplitMix& rng, int cells, float size) {
    std::vector<vec3> points;
    const float step = size / float(cells);
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            float x = float(i) * step;
            float y = float(j) * step;
            if (i > 0 && i < cells && j > 0 && j < cells) {
                x += float(rng.unit() - 0.5) * 0.4f * step;
                y += float(rng.unit() - 0.5) * 0.4f * step;
            }
            points.push_back(vec3(x, y, 0.25f * x - 0.1f * y));
        }
    }
    std::vector<std::array<int, 3>> faces;
    const int row = cells + 1;
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const int a = j * row + i;
            const int b = a + 1;
            const int c = a + row + 1;
            const int d = a + row;
            if (rng.below(2) == 0) {
                faces.push_back({a, b, c});
                faces.push_back({a, c, d});
            } else {
                faces.push_back({a, b, d});
                faces.push_back({b, c, d});
            }
        }
    }
    return meshOf(points, faces);
}

// A closed star-shaped polyline around centre: one angle per equal sector
// (so no gap reaches a half turn and the outline stays simple), radii in
// [rMin, rMax].
inline facetweave::Polyline2D randomStar(testing_support::SplitMix& rng, vec2 centre, float rMin,
                                         float rMax, int points) {
    std::vector<double> angles;
    for (int i = 0; i < points; ++i) {
        angles.push_back((i + 0.8 * rng.unit()) / points * 6.283185307179586);
    }
    facetweave::Polyline2D line;
    for (double a : angles) {
        const float r = rMin + float(rng.unit()) * (rMax - rMin);
        line.push_back(
            vec2(centre[0] + r * float(std::cos(a)), centre[1] + r * float(std::sin(a))));
    }
    return line;
}

// Clears the process-wide located-point table before a fresh embedding.
inline void resetPointFlags() {
    facetweave::embeddedPointFlags().clear();
}

} // namespace embosstest
