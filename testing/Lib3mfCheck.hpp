#pragma once

// lib3mf reading a 3MF file the way a third-party consumer would: in lenient
// or strict mode, with its warnings, its mesh objects' vertices and triangles
// and its build items; and lib3mf writing one, as files of other programs
// come.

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

// Rows 0 to 2 of a placement: a 3x3 part and the translation in column 3.
using Lib3mfTransform = std::array<std::array<float, 4>, 3>;

// An object lib3mf writes: a mesh object, or, with `component_of` set, a
// components object holding that earlier mesh object once with
// `component_transform`; each placement is one build item.
struct Lib3mfWriteObject {
    std::string name;
    Lib3mfMesh mesh;
    int component_of = -1;
    Lib3mfTransform component_transform{};
    std::vector<Lib3mfTransform> placements;
};

// Writes the objects as a 3MF file with lib3mf; false when lib3mf is absent
// or refuses, with the reason in `error`.
bool lib3mf_write(const std::string& path, const std::vector<Lib3mfWriteObject>& objects,
                  std::string& error);

} // namespace testing_support
