#pragma once

// lib3mf reading a 3MF file the way a third-party consumer would: in lenient
// or strict mode, with its warnings, its mesh objects' vertices and triangles
// and its build items.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct Lib3mfMesh {
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;
};

struct Lib3mfReport {
    // False when lib3mf-dev is not installed (the caller skips).
    bool available = false;
    // The file was read; otherwise `error` holds lib3mf's code and message.
    bool read = false;
    std::string error;
    std::vector<std::string> warnings;
    std::vector<Lib3mfMesh> meshes;
    size_t build_items = 0;
    size_t objects = 0;
};

// Reads the file with lib3mf; strict mode turns warnings into errors.
Lib3mfReport lib3mf_read(const std::string& path, bool strict);

} // namespace testing_support
