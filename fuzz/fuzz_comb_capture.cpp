// Feeds arbitrary bytes to the honeycomb capture reader. Whatever it reads
// must be all or nothing: a refused file leaves the record at its defaults,
// an accepted one holds a mesh whose faces name existing vertices and groups
// that name existing faces. Crashes, sanitizer reports and huge allocations
// are faults.

#include "facetweave/HoneyComb.h"

#include <cstdint>
#include <cstdlib>

#include "fuzz/CaptureFuzzStream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [in, version] = Plyvex::open_capture_input(data, size);
    facetweave::HoneyCombInput input;
    if (!input.load(in, version, nullptr)) {
        if (!input.mesh.vertices.empty() || !input.param.faceGroups.empty() ||
            input.param.hexagonSize != 6.0f || input.code != facetweave::NoError)
            std::abort();
        return 0;
    }
    const int vertices = static_cast<int>(input.mesh.vertices.size());
    const int faces = static_cast<int>(input.mesh.faces.size());
    for (const auto& f : input.mesh.faces)
        for (int k = 0; k < 3; ++k)
            if (f[k] < 0 || f[k] >= vertices)
                std::abort();
    for (const auto& group : input.param.faceGroups)
        for (int f : group)
            if (f < 0 || f >= faces)
                std::abort();
    return 0;
}
