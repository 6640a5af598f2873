// Feeds arbitrary bytes to the example host's STL reader (binary and ASCII). A file it does
// not refuse must give a mesh whose faces name its own vertices; crashes, sanitizer reports,
// exceptions other than the reader's refusal and huge allocations are faults.

#include "tools/slicecli/StlReader.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<trimesh::TriMesh> mesh;
    try {
        mesh = slicecli::parse_stl(bytes, "fuzz.stl");
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (!mesh || mesh->faces.empty())
        std::abort();
    const size_t count = mesh->vertices.size();
    for (const auto& face : mesh->faces)
        for (int i = 0; i < 3; ++i)
            if (face[i] < 0 || size_t(face[i]) >= count)
                std::abort();
    return 0;
}
