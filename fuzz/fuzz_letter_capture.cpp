// Feeds arbitrary bytes to the letter capture reader. Whatever it reads must
// be all or nothing: a refused file leaves the record at its defaults, an
// accepted one holds a mesh whose faces name existing vertices. Crashes,
// sanitizer reports and huge allocations are faults.

#include "facetweave/LetterCapture.h"

#include <cstdint>
#include <cstdlib>

#include "fuzz/CaptureFuzzStream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [in, version] = Plyvex::open_capture_input(data, size);
    facetweave::LetterInput input;
    if (!input.load(in, version, nullptr)) {
        if (!input.mesh.vertices.empty() || !input.outlines.empty() || input.param.depth != 2.0f)
            std::abort();
        return 0;
    }
    for (const auto& f : input.mesh.faces)
        for (int k = 0; k < 3; ++k)
            if (f[k] < 0 || f[k] >= int(input.mesh.vertices.size()))
                std::abort();
    return 0;
}
