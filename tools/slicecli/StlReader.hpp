#pragma once
// STL files (binary and ASCII) as the host's exchange mesh, with equal corner
// positions welded into one vertex.

#include "trimesh/TriMesh.h"

#include <memory>
#include <string>

namespace slicecli {

// The mesh of the file; throws std::runtime_error saying what is wrong with
// a file that cannot be read or is not an STL file with at least one facet.
std::shared_ptr<trimesh::TriMesh> read_stl(const std::string& path);
// The same from the file's bytes; `name` is used in messages.
std::shared_ptr<trimesh::TriMesh> parse_stl(const std::string& bytes, const std::string& name);

// An axis-aligned cube of the given side (mm), its base centred on the origin.
std::shared_ptr<trimesh::TriMesh> make_cube(float side);

} // namespace slicecli
