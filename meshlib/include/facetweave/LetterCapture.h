#pragma once
// The letter capture file: one letter request (mesh, camera, parameters,
// outlines) recorded so it can be replayed without the host. File: int32
// version 0, concave byte, depth float32, 13 camera float32, mesh block,
// int32 group count, one point-list set per group; little-endian.

#include <fstream>
#include <string>

#include "facetweave/Letter.h"
#include "wqglobal/Serializeable.h"

namespace facetweave {

class LetterInput : public wqglobal::Serializeable {
public:
    LetterInput();
    int version() override { return 0; }
    bool save(std::fstream& out, wqglobal::Tracer* tracer) override;
    // False for a version other than 0 or a damaged or short record; then
    // nothing is changed.
    bool load(std::fstream& in, int version, wqglobal::Tracer* tracer) override;

    trimesh::TriMesh mesh;
    LetterParam param;
    SimpleCamera camera;
    LetterOutlines outlines;
};

// Writes the capture of a request to param.fileName; logs "kvndSave error."
// when the file cannot be created.
void saveLetterCapture(const trimesh::TriMesh& mesh, const SimpleCamera& camera,
                       const LetterParam& param, const LetterOutlines& outlines);

// Replays a capture file through letter(); null (and a logged load error)
// when the file cannot be read or is damaged.
trimesh::TriMesh* letterFromFile(const std::string& fileName, LetterDebugger* debugger,
                                 wqglobal::Tracer* tracer);

} // namespace facetweave
