#pragma once
// Meshes and checks for the honeycomb shell tests: boxes wound outwards,
// admesh's block read from its package, and admesh's verdict on a mesh.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <tuple>

#include "testing/ScratchDir.hpp"
#include "trimesh/TriMesh.h"

namespace facetweave::honeycomb_test {

// Axis-aligned box from the origin, faces wound outwards; the two bottom
// faces (normal -z) come first, the top ones next.
inline trimesh::TriMesh box(float w, float d, float h) {
    trimesh::TriMesh m;
    m.vertices = {{0, 0, 0}, {w, 0, 0}, {w, d, 0}, {0, d, 0},
                  {0, 0, h}, {w, 0, h}, {w, d, h}, {0, d, h}};
    m.faces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
               {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    m.computeBoundingBox();
    return m;
}

// An ASCII STL (keywords in any case) with equal corners welded; empty when
// the file cannot be read.
inline trimesh::TriMesh readAsciiStl(const std::string& path, float scale) {
    trimesh::TriMesh m;
    std::ifstream in(path);
    std::map<std::tuple<float, float, float>, int> ids;
    std::string word;
    int corner = 0;
    trimesh::TriMesh::Face face;
    while (in >> word) {
        for (char& c : word) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (word != "vertex") {
            continue;
        }
        float x = 0, y = 0, z = 0;
        in >> x >> y >> z;
        const auto key = std::make_tuple(x * scale, y * scale, z * scale);
        auto [at, added] = ids.emplace(key, static_cast<int>(m.vertices.size()));
        if (added) {
            m.vertices.emplace_back(x * scale, y * scale, z * scale);
        }
        face[corner++] = at->second;
        if (corner == 3) {
            m.faces.push_back(face);
            corner = 0;
        }
    }
    m.computeBoundingBox();
    return m;
}

// admesh's report figures ("Number of facets", "Total disconnected facets",
// ...) by label; empty when admesh is not installed.
inline std::map<std::string, double> admeshReport(trimesh::TriMesh mesh) {
    std::map<std::string, double> figures;
    if (std::system("command -v admesh >/dev/null 2>&1") != 0) {
        return figures;
    }
    testing_support::ScratchDir scratch("admesh");
    const std::string stl = scratch.path("shell.stl");
    if (!mesh.saveToFile(stl)) {
        return figures;
    }
    const std::string command = "admesh '" + stl + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return figures;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        const std::string line(buffer);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && colon > 0) {
            std::string label = line.substr(0, colon);
            while (!label.empty() && label.back() == ' ') {
                label.pop_back();
            }
            figures[label] = std::strtod(line.c_str() + colon + 1, nullptr);
        }
    }
    pclose(pipe);
    return figures;
}

} // namespace facetweave::honeycomb_test
