#pragma once

// Meshes of the engine's test fixtures written as binary STL files, for
// slicecli to read as a user's model.

#include "engine/model/IndexedMesh.hpp"

#include <cstdint>
#include <fstream>
#include <string>

namespace slicecli_testing {

// False when the file could not be written.
inline bool write_binary_stl(const std::string& path, const Plyvex::IndexedMesh& mesh) {
    std::ofstream out(path, std::ios::binary);
    const std::string header(80, ' ');
    out.write(header.data(), 80);
    const auto facets = uint32_t(mesh.indices.size());
    out.write(reinterpret_cast<const char*>(&facets), 4);
    for (const auto& f : mesh.indices) {
        float record[12] = {};
        for (int corner = 0; corner < 3; ++corner)
            for (int axis = 0; axis < 3; ++axis)
                record[3 + 3 * corner + axis] = mesh.vertices[size_t(f[corner])][axis];
        out.write(reinterpret_cast<const char*>(record), sizeof record);
        const uint16_t attributes = 0;
        out.write(reinterpret_cast<const char*>(&attributes), 2);
    }
    return bool(out);
}

} // namespace slicecli_testing
