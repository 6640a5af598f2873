#pragma once

// Small models for slicing with and without support, written as binary STL.

#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/CgalDataMesh.hpp"
#include "testing/ScratchDir.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace slicecli_testing {

using SupportTriangle = std::array<std::array<float, 3>, 3>;

// The 12 triangles of a box, facing out.
inline void support_box(std::vector<SupportTriangle>& out, float x0, float y0, float z0, float x1,
                        float y1, float z1) {
    const std::array<std::array<float, 3>, 8> c{{{x0, y0, z0},
                                                 {x1, y0, z0},
                                                 {x1, y1, z0},
                                                 {x0, y1, z0},
                                                 {x0, y0, z1},
                                                 {x1, y0, z1},
                                                 {x1, y1, z1},
                                                 {x0, y1, z1}}};
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    for (const auto& f : faces)
        out.push_back({c[size_t(f[0])], c[size_t(f[1])], c[size_t(f[2])]});
}

inline void write_binary_stl(const std::string& path,
                             const std::vector<SupportTriangle>& triangles) {
    std::ofstream out(path, std::ios::binary);
    const std::array<char, 80> header{};
    out.write(header.data(), header.size());
    const auto count = uint32_t(triangles.size());
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const SupportTriangle& t : triangles) {
        const float normal[3] = {0, 0, 0};
        out.write(reinterpret_cast<const char*>(normal), 12);
        for (const auto& v : t)
            out.write(reinterpret_cast<const char*>(v.data()), 12);
        const uint16_t attributes = 0;
        out.write(reinterpret_cast<const char*>(&attributes), 2);
    }
}

// A 10 mm post under a 40 mm bar: 15 mm arms on both sides, 10 mm up.
inline std::string write_t_shape(const testing_support::ScratchDir& scratch) {
    std::vector<SupportTriangle> triangles;
    support_box(triangles, 15, 0, 0, 25, 10, 10);
    support_box(triangles, 0, 0, 10, 40, 10, 14);
    const std::string stl = scratch.path("t_shape.stl");
    write_binary_stl(stl, triangles);
    return stl;
}

// The mesh `name` of CGAL's data set, times `scale` (mm), standing on the bed, as an STL
// file; nothing when the data set is not installed.
inline std::optional<std::string> write_cgal_data_mesh(const testing_support::ScratchDir& scratch,
                                                       const std::string& name, float scale) {
    const std::optional<testing_support::OffTriangles> mesh =
        testing_support::cgal_data_triangles(name);
    if (!mesh || mesh->vertices.empty())
        return std::nullopt;
    float bottom = mesh->vertices.front()[2];
    for (const auto& v : mesh->vertices)
        bottom = std::min(bottom, v[2]);
    std::vector<SupportTriangle> triangles;
    for (const auto& f : mesh->faces) {
        SupportTriangle t;
        for (size_t k = 0; k < 3; ++k) {
            const auto& v = mesh->vertices[size_t(f[k])];
            t[k] = {v[0] * scale, v[1] * scale, (v[2] - bottom) * scale};
        }
        triangles.push_back(t);
    }
    const std::string stl = scratch.path(name + ".stl");
    write_binary_stl(stl, triangles);
    return stl;
}

// The refined elephant (x100, mm, on the bed, times `scale`) as an STL file,
// with its height; nothing when libcgal-demo is not installed.
inline std::optional<std::string> write_refined_elephant(const testing_support::ScratchDir& scratch,
                                                         float& height, float scale = 1) {
    const std::optional<Plyvex::IndexedMesh> elephant = Plyvex::test::refined_elephant_on_bed();
    if (!elephant)
        return std::nullopt;
    std::vector<SupportTriangle> triangles;
    height = 0;
    for (const Plyvex::Vec3i32& f : elephant->indices) {
        SupportTriangle t;
        for (int k = 0; k < 3; ++k) {
            const Plyvex::Vec3f v = elephant->vertices[size_t(f[k])] * scale;
            t[size_t(k)] = {v.x(), v.y(), v.z()};
            height = std::max(height, v.z());
        }
        triangles.push_back(t);
    }
    const std::string stl = scratch.path("elephant.stl");
    write_binary_stl(stl, triangles);
    return stl;
}

} // namespace slicecli_testing
