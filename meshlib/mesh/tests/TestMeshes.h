/*
 * Builds closed meshes with known vertex and face counts for the tests, from fixed tables or by
 * subdivision, and gives faces a key for comparison. The builders fill only vertices and faces and
 * return the mesh by value, so a test that needs normals, bounds or adjacency computes them
 * itself.
 */
#pragma once
// Small meshes shared by the mesh tests.

#include "trimesh/TriMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace meshtest {

using trimesh::TriMesh;
using trimesh::vec3;

// Unit cube [0,1]^3, 8 vertices, 12 outward-wound faces.
inline TriMesh unitCube() {
    TriMesh m;
    // The bits of i are the coordinates, x lowest: vertex 5 is binary 101, hence (1, 0, 1).
    for (int i = 0; i < 8; ++i)
        m.vertices.emplace_back(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    // Sides in the order z = 0, z = 1, y = 0, y = 1, x = 0, x = 1, each counter-clockwise seen
    // from outside.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        // Both halves share the diagonal q[0]-q[2] and keep the side's winding.
        m.faces.emplace_back(q[0], q[1], q[2]);
        m.faces.emplace_back(q[0], q[2], q[3]);
    }
    return m;
}

// Closed tetrahedron, outward winding.
inline TriMesh tetrahedron() {
    TriMesh m;
    m.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)};
    m.faces = {TriMesh::Face(0, 2, 1), TriMesh::Face(0, 1, 3), TriMesh::Face(0, 3, 2),
               TriMesh::Face(1, 2, 3)};
    return m;
}

// Icosahedron refined `levels` times by edge midpoints pushed onto the unit
// sphere: a closed, consistently wound, welded sphere.
inline TriMesh icosphere(int levels) {
    // Every level multiplies the faces by four and adds one vertex per edge: 12 vertices and 20
    // faces become 42 and 80.
    TriMesh m;
    // The golden ratio. The raw corners lie about 1.902 from the origin, so they are scaled to
    // length 1 below.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const float base[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                               {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                               {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (const auto& p : base) {
        vec3 v(p[0], p[1], p[2]);
        m.vertices.push_back(v / trimesh::len(v));
    }
    const int f[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                          {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                          {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                          {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (const auto& x : f)
        m.faces.emplace_back(x[0], x[1], x[2]);
    for (int l = 0; l < levels; ++l) {
        std::map<std::pair<int, int>, int> mids;
        auto mid = [&](int a, int b) {
            // The smaller index goes first, so the two triangles at an edge find the same midpoint
            // and no seam opens.
            std::pair<int, int> key(std::min(a, b), std::max(a, b));
            auto it = mids.find(key);
            if (it != mids.end())
                return it->second;
            vec3 v = (m.vertices[a] + m.vertices[b]) * 0.5f;
            m.vertices.push_back(v / trimesh::len(v));
            int idx = int(m.vertices.size()) - 1;
            mids.emplace(key, idx);
            return idx;
        };
        // New faces are collected apart, since m.faces is being walked; mid appends only to the
        // vertices.
        std::vector<TriMesh::Face> next;
        for (const auto& x : m.faces) {
            int a = mid(x[0], x[1]), b = mid(x[1], x[2]), c = mid(x[2], x[0]);
            // Three corner triangles and a middle one, all wound like their parent.
            next.emplace_back(x[0], a, c);
            next.emplace_back(x[1], b, a);
            next.emplace_back(x[2], c, b);
            next.emplace_back(a, b, c);
        }
        m.faces.swap(next);
    }
    return m;
}

// A face as a rotation-independent key (smallest index first, order kept).
inline std::array<int, 3> canonical(const TriMesh::Face& f) {
    // Face 5 2 7 becomes 2 7 5, while its mirror image 5 7 2 becomes 2 5 7.
    int k = 0;
    if (f[1] < f[k])
        k = 1;
    if (f[2] < f[k])
        k = 2;
    return {f[k], f[(k + 1) % 3], f[(k + 2) % 3]};
}

} // namespace meshtest
