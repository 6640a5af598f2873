// The honeycomb capture file: recording a request and replaying it.
#include "meshlib/honeycomb/CombCapture.h"

#include <cstdint>

#include "facetweave/CaptureFile.h"
#include "facetweave/MeshBlock.h"
#include "scrivo/KVLog.h"

namespace facetweave {

namespace {

// Stores a honeycomb request as raw values followed by the mesh and the face groups, and runs it
// again from such a file. save and load must list the same fields in the same order with the same
// widths, since nothing in the stream names them. writeCombCapture fills a HoneyCombInput and
// hands it to the capture writer; honeyGenerateFromFile loads one and passes it to the generator.
template <class T>
bool readValue(std::istream& in, T& v) {
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&v), sizeof v));
}

template <class T>
void writeValue(std::ostream& out, const T& v) {
    out.write(reinterpret_cast<const char*>(&v), sizeof v);
}

} // namespace

bool HoneyCombInput::save(std::fstream& out, wqglobal::Tracer* /*tracer*/) {
    writeValue(out, param.wallWidth);
    writeValue(out, param.hexagonSize);
    writeValue(out, param.shellThickness);
    // The flag goes out as one byte and the mode and code as 32 bits, so the layout does not
    // depend on how wide bool or the enum is.
    writeValue(out, static_cast<std::uint8_t>(param.holeEnabled ? 1 : 0));
    writeValue(out, param.holeStartHeight);
    writeValue(out, param.holeDiameter);
    writeValue(out, param.holeGap);
    writeValue(out, static_cast<std::int32_t>(param.selectionMode));
    writeValue(out, static_cast<std::int32_t>(code));
    writeMeshBlock(out, mesh);
    writeIntLists(out, param.faceGroups);
    return true;
}

bool HoneyCombInput::load(std::fstream& in, int version, wqglobal::Tracer* /*tracer*/) {
    if (version != 0) {
        return false;
    }
    // Everything is read into copies, so a failed load leaves the object as it was. Fields not
    // stored in the file, such as captureFile, keep their current value.
    CombParam read = param;
    std::uint8_t holes = 0;
    std::int32_t mode = 0;
    std::int32_t readCode = 0;
    trimesh::TriMesh readMesh;
    readMesh.vertices = mesh.vertices;
    readMesh.faces = mesh.faces;
    readMesh.bbox = mesh.bbox;
    if (!readValue(in, read.wallWidth) || !readValue(in, read.hexagonSize) ||
        !readValue(in, read.shellThickness) || !readValue(in, holes) ||
        !readValue(in, read.holeStartHeight) || !readValue(in, read.holeDiameter) ||
        !readValue(in, read.holeGap) || !readValue(in, mode) || !readValue(in, readCode) ||
        !readMeshBlock(in, readMesh) || !readIntLists(in, read.faceGroups)) {
        return false;
    }
    // Sizes out of range (or NaN) would let a damaged file ask for a grid of
    // billions of cells; the mode is the pipeline's to judge.
    const int check = checkParam(read);
    if (check >= 1 && check <= 6) {
        return false;
    }
    // The replay hands the groups to the pipeline as face numbers.
    const int faceCount = static_cast<int>(readMesh.faces.size());
    // Valid numbers run from 0 to faceCount - 1; with 12 faces, 12 is already refused. An empty
    // group passes.
    for (const std::vector<int>& group : read.faceGroups) {
        for (int f : group) {
            if (f < 0 || f >= faceCount) {
                return false;
            }
        }
    }
    // From here on nothing can be refused, so the copies replace the members together.
    read.holeEnabled = holes != 0;
    read.selectionMode = mode;
    param = std::move(read);
    code = static_cast<ErrorCode>(readCode);
    mesh = std::move(readMesh);
    return true;
}

void writeCombCapture(const trimesh::TriMesh& mesh, ErrorCode code, const CombParam& param) {
    HoneyCombInput input;
    input.mesh.vertices = mesh.vertices;
    input.mesh.faces = mesh.faces;
    input.mesh.bbox = mesh.bbox;
    input.param = param;
    input.code = code;
    writeCaptureFile(param.captureFile, input);
}

std::shared_ptr<trimesh::TriMesh> honeyGenerateFromFile(const std::string& path,
                                                        wqglobal::Tracer* tracer) {
    HoneyCombInput input;
    if (!readCaptureFile(path, input, tracer)) {
        scrivo::KVLog::Instance().error("honeyCombFromFile load error [{}]", path);
        return nullptr;
    }
    // writeCombCapture writes to this path, so the replay goes on without one.
    input.param.captureFile.clear();
    ErrorCode code = input.code;
    return honeyCombGenerate(&input.mesh, code, input.param, tracer);
}

} // namespace facetweave
