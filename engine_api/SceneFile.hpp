#pragma once
// The body of a binary scene file (everything after the version). The reader
// treats the file as untrusted: counts and lengths are bounded by the bytes
// left, face indices and vertex flags by the vertex count, and the scene
// gains the file's contents only once all of them were read.

#include <stratum/VxScene.h>

#include <istream>
#include <ostream>

namespace stratum {

void write_scene_body(std::ostream& out, const VxScene& scene, int version);
// False, the scene unchanged, when the body is damaged or breaks off.
bool read_scene_body(std::istream& in, int version, VxScene& scene);

} // namespace stratum
