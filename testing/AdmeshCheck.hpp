#pragma once

// admesh's count of disconnected facets of a triangle mesh (any type with
// `vertices` of three-float points and `faces` of three indices), written as
// ASCII STL so that admesh matches vertices by position. 0 means closed;
// -1 when admesh is not installed.

#include "testing/ScratchDir.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace testing_support {

template <class Mesh>
int admeshDisconnectedFacets(const Mesh& m) {
    if (std::system("command -v admesh >/dev/null 2>&1") != 0) {
        return -1;
    }
    ScratchDir scratch("admesh");
    const std::string path = scratch.path("mesh.stl");
    {
        std::ofstream out(path);
        out.precision(9);
        out << "solid mesh\n";
        for (const auto& f : m.faces) {
            out << "facet normal 0 0 0\nouter loop\n";
            for (int k = 0; k < 3; ++k) {
                const auto& p = m.vertices[f[k]];
                out << "vertex " << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
            }
            out << "endloop\nendfacet\n";
        }
        out << "endsolid mesh\n";
    }
    const std::string command = "admesh '" + path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    int total = -1;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const std::string text(line);
        if (text.rfind("Total disconnected facets", 0) == 0) {
            total = std::atoi(text.substr(text.find(':') + 1).c_str());
        }
    }
    pclose(pipe);
    return total;
}

} // namespace testing_support
