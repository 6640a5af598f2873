#pragma once
// A 20 mm cube, a camera above it and hand-made "O" and "8" outlines for the
// letter tests, with the checks they share.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "UnpairedEdges.h"
#include "facetweave/Letter.h"
#include "testing/AdmeshCheck.hpp"
#include "testing/ScratchDir.hpp"

namespace lettertest {

using trimesh::vec3;

// Cube [0, 20]^3, outward wound; faces 2 and 3 are the top (z = 20).
inline trimesh::TriMesh cube20() {
    trimesh::TriMesh m;
    for (int i = 0; i < 8; ++i) {
        m.vertices.emplace_back(20.0f * float(i & 1), 20.0f * float((i >> 1) & 1),
                                20.0f * float((i >> 2) & 1));
    }
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        m.faces.emplace_back(q[0], q[1], q[2]);
        m.faces.emplace_back(q[0], q[2], q[3]);
    }
    return m;
}

inline facetweave::SimpleCamera cameraAboveCube() {
    facetweave::SimpleCamera c;
    c.f = 200.0f;
    c.n = 1.0f;
    c.fov = 30.0f;
    c.aspect = 1.0f;
    c.pos = vec3(10, 10, 60);
    c.center = vec3(10, 10, 10);
    c.up = vec3(0, 1, 0);
    return c;
}

// Polygon of `sides` corners around (cx, cy), radii rx, ry, on the top face.
inline std::vector<vec3> ellipse(float cx, float cy, float rx, float ry, int sides) {
    std::vector<vec3> out;
    for (int i = 0; i < sides; ++i) {
        const double a = 6.283185307179586 * (i + 0.25) / sides;
        out.push_back(vec3(cx + rx * float(std::cos(a)), cy + ry * float(std::sin(a)), 20.0f));
    }
    return out;
}

// "O" (ring) and "8" (outline with two holes), in model millimetres.
inline facetweave::LetterOutlines o8Model() {
    return {{ellipse(6, 10, 3, 4, 16), ellipse(6, 10, 1.5f, 2.5f, 12)},
            {ellipse(14, 10, 2.5f, 5, 20), ellipse(14, 12.2f, 1, 1.2f, 10),
             ellipse(14, 7.8f, 1, 1.2f, 10)}};
}

inline double shoelace(const std::vector<vec3>& c) {
    double s = 0.0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const vec3& a = c[i];
        const vec3& b = c[(i + 1) % c.size()];
        s += double(a[0]) * b[1] - double(b[0]) * a[1];
    }
    return std::abs(0.5 * s);
}

inline double o8Area() {
    double area = 0.0;
    for (const auto& glyph : o8Model()) {
        for (std::size_t k = 0; k < glyph.size(); ++k) {
            area += (k == 0 ? 1.0 : -1.0) * shoelace(glyph[k]);
        }
    }
    return area;
}

// The outlines in the camera's normalized device coordinates.
inline facetweave::LetterOutlines o8Outlines(const facetweave::SimpleCamera& camera) {
    facetweave::CameraWork w = facetweave::workFromCamera(camera);
    facetweave::computeFrame(w);
    Eigen::Matrix4f view;
    Eigen::Matrix4f projection;
    facetweave::cameraMatrices(w, view, projection);
    const Eigen::Matrix4f pv = projection * view;
    facetweave::LetterOutlines out = o8Model();
    for (auto& glyph : out) {
        for (auto& contour : glyph) {
            for (vec3& p : contour) {
                const Eigen::Vector4f r = pv * Eigen::Vector4f(p[0], p[1], p[2], 1.0f);
                p = vec3(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
            }
        }
    }
    return out;
}

inline double volume(const trimesh::TriMesh& m) {
    double v = 0.0;
    for (const auto& f : m.faces) {
        const vec3& a = m.vertices[f[0]];
        const vec3& b = m.vertices[f[1]];
        const vec3& c = m.vertices[f[2]];
        v += (double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
              double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
              double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0])) /
             6.0;
    }
    return v;
}

// admesh's "Total disconnected facets"; -1 when admesh is not installed.
inline int admeshDisconnectedFacets(const trimesh::TriMesh& m) {
    return testing_support::admeshDisconnectedFacets(m);
}

} // namespace lettertest
