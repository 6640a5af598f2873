// Recording a letter request to a capture file and replaying it.
#include "facetweave/LetterCapture.h"

#include <cstdint>

#include "facetweave/CaptureFile.h"
#include "facetweave/MeshBlock.h"
#include "facetweave/PolygonSerial.h"
#include "scrivo/KVLog.h"

namespace facetweave {

namespace {

// Stores a letter request as raw values in a fixed order and runs it again through letter.
// saveLetterCapture fills a LetterInput and passes it to writeCaptureFile; letterFromFile gets one
// back from readCaptureFile and replays it. save and load must agree on order and types, because
// the fields carry no tags. The camera goes out as one block of memory, 13 * 4 = 52 bytes, so a
// change to its layout changes the format.
static_assert(sizeof(SimpleCamera) == 52, "the camera is stored as 13 float32");

template <class T>
bool readValue(std::istream& in, T& v) {
    // A short read makes the stream test false, which load turns into a failure.
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&v), sizeof v));
}

template <class T>
void writeValue(std::ostream& out, const T& v) {
    out.write(reinterpret_cast<const char*>(&v), sizeof v);
}

} // namespace

LetterInput::LetterInput() {
    param.concave = true;
    param.depth = 2.0f;
}

bool LetterInput::save(std::fstream& out, wqglobal::Tracer* /*tracer*/) {
    // Written as one byte, so the format does not depend on the size of bool.
    const std::uint8_t concave = param.concave ? 1 : 0;
    writeValue(out, concave);
    writeValue(out, param.depth);
    writeValue(out, camera);
    writeMeshBlock(out, mesh);
    writeValue(out, static_cast<std::int32_t>(outlines.size()));
    for (const auto& group : outlines) {
        savePolys(out, group);
    }
    return true;
}

bool LetterInput::load(std::fstream& in, int version, wqglobal::Tracer* /*tracer*/) {
    if (version != 0) {
        return false;
    }
    // Everything is read into locals and committed at the end, so a failed load leaves this object
    // unchanged.
    std::uint8_t concave = 0;
    float depth = 0.0f;
    SimpleCamera readCamera;
    trimesh::TriMesh readMesh;
    std::int32_t groups = 0;
    // The order mirrors save: 1 + 4 + 52 = 57 bytes come before the mesh block.
    if (!readValue(in, concave) || !readValue(in, depth) || !readValue(in, readCamera) ||
        !readMeshBlock(in, readMesh) || !readValue(in, groups)) {
        return false;
    }
    // A group count of zero or less keeps the outlines already held.
    LetterOutlines readOutlines = outlines;
    if (groups > 0) {
        // Groups are read one by one, so a damaged count costs no more than
        // the bytes really present.
        LetterOutlines next;
        for (std::int32_t g = 0; g < groups; ++g) {
            std::vector<PointList> group;
            if (!loadPolys(in, group)) {
                return false;
            }
            next.push_back(std::move(group));
        }
        readOutlines.swap(next);
    }
    param.concave = concave != 0;
    param.depth = depth;
    camera = readCamera;
    mesh = std::move(readMesh);
    outlines = std::move(readOutlines);
    return true;
}

void saveLetterCapture(const trimesh::TriMesh& mesh, const SimpleCamera& camera,
                       const LetterParam& param, const LetterOutlines& outlines) {
    LetterInput input;
    input.mesh = mesh; // vertices, faces and box
    input.camera = camera;
    input.param = param;
    input.outlines = outlines;
    writeCaptureFile(param.fileName, input);
}

trimesh::TriMesh* letterFromFile(const std::string& fileName, LetterDebugger* debugger,
                                 wqglobal::Tracer* tracer) {
    LetterInput input;
    const bool loaded = readCaptureFile(fileName, input, tracer);
    if (!loaded) {
        scrivo::KVLog::Instance().error("letterFromFile load error [{}]", fileName);
        return nullptr;
    }
    LetterParam param = input.param;
    // With a file name set, letter would record the replay as a new capture.
    param.fileName.clear();
    // input dies on return, but the result is a separate mesh that letterOnMesh allocated, and the
    // caller owns it.
    return letter(&input.mesh, input.camera, param, input.outlines, debugger, tracer);
}

} // namespace facetweave
