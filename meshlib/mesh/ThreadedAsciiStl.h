#pragma once
// The ASCII STL dump for very large meshes: facets are formatted by worker
// threads in chunks of consecutive faces and appended under one lock, so
// facets stay whole but chunks interleave.

#include <cstddef>
#include <string>

#include "facetweave/MeshEdgeTopology.h"

namespace facetweave::detail {

struct ThreadedStlLayout {
    std::size_t chunkFaces = 10000;
    std::size_t flushEvery = 1000; // flush after each face whose index is a multiple
    int workers = 8;
};

// False when the file cannot be opened. Normals must match the faces.
bool writeThreadedAsciiStl(const MeshEdgeTopology& mesh, const std::string& path,
                           const ThreadedStlLayout& layout = {});

} // namespace facetweave::detail
