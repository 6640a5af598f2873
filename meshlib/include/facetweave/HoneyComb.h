#pragma once
// Honeycomb shells: one flat face region of a closed mesh gets hexagonal
// openings leading into column cavities, optionally joined by round holes
// through their walls. The request can be captured to a file and replayed.
// Failures come back as a result code with an empty pointer, never thrown.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "trimesh/TriMesh.h"
#include "wqglobal/Serializeable.h"
#include "wqglobal/Tracer.h"

namespace facetweave {

// Lengths in millimetres.
struct CombParam {
    float wallWidth = 2.0f;
    float hexagonSize = 6.0f; // corner-to-corner size of one hole
    float shellThickness = 2.0f;
    bool holeEnabled = true;
    float holeStartHeight = 1.0f;
    float holeDiameter = 2.5f;
    float holeGap = 1.0f;
    // Used when selectionMode is 1: the region is their union, facing the way
    // the first group faces; at least two groups, the first two not empty.
    std::vector<std::vector<int>> faceGroups;
    int selectionMode = 0;   // 0: largest flat region, 1: union of faceGroups
    std::string captureFile; // written before generating when not empty
};

enum ErrorCode {
    NoError = 0,
    NullMesh = 1,          // no mesh, or faces naming missing vertices, or a non-finite vertex
    OutlineNotClosed = 2,  // the region's border does not chain into loops
    NoCells = 3,           // no hexagon cell survived placement
    InvalidMode = 4,       // a mode other than 0 and 1, or groups missing, naming missing faces
                           // or holding a face that does not face the first group's way
    InvalidParam = 5,      // a size checkParam refuses (its tests 1 to 6)
    TooManyCells = 6,      // the hexagon grid over the region would exceed kMaxCombCells cells
    ShellNotClosed = 7,    // the shell would not be closed and consistently wound (an open input)
    FlatteningCrosses = 8, // flattening the region would drive a face through another nearby
};

// Most grid cells one request may lay over its region: a tiny hexagon over a
// huge model is refused instead of exhausting memory and time.
inline constexpr double kMaxCombCells = 50000.0;

// 0 when the record is acceptable, else the number of the first failing test
// (a NaN size fails its test). The hole diameter is tested only with holes on.
int checkParam(const CombParam& param);

// The shell as a new mesh; `code` is read (a capture records its incoming
// value) and then set to the result. Parameters checkParam refuses give
// InvalidParam (tests 1 to 6) or InvalidMode (7, 8) and no shell; a mesh
// facetweave::checkMesh refuses gives NullMesh; a shell that would not be
// closed and consistently wound is never returned (ShellNotClosed), nor one
// whose flattened region would cross the model where the input did not
// (FlatteningCrosses). tracer may be null and receives progress only.
std::shared_ptr<trimesh::TriMesh> honeyCombGenerate(const trimesh::TriMesh* mesh, ErrorCode& code,
                                                    const CombParam& param,
                                                    wqglobal::Tracer* tracer);

// Replays a capture file; empty for a file that cannot be read or is damaged.
// A replay never writes a capture of its own.
std::shared_ptr<trimesh::TriMesh> honeyGenerateFromFile(const std::string& path,
                                                        wqglobal::Tracer* tracer);

// Splits the faces not in interfaceFaces into edge-connected pieces: those
// enclosing more than minVolume go to groups (tallest first), the faces of the
// others to smallFaces (sorted, without repeats). Builds an across-edge table
// of its own, so a missing or stale table of the mesh does no harm.
void LastFacesOfInterface(trimesh::TriMesh* mesh, const std::vector<int>& interfaceFaces,
                          std::vector<std::vector<int>>& groups, int minVolume,
                          std::vector<int>& smallFaces);

// The seed and the faces reachable from it whose normal is within 2 degrees
// of the seed's, in breadth-first order.
void SelectBorderFacesOfInterface(trimesh::TriMesh* mesh, int seedFace, std::vector<int>& out);

// One recorded request. File: int32 version 0, the seven numeric parameters
// and the hole switch, int32 mode, int32 code, mesh block, face groups.
class HoneyCombInput : public wqglobal::Serializeable {
public:
    int version() override { return 0; }
    bool save(std::fstream& out, wqglobal::Tracer* tracer) override;
    // False for a version other than 0, a short or damaged record, sizes
    // checkParam refuses (tests 1 to 6), or groups naming faces the mesh
    // lacks; then nothing is changed.
    bool load(std::fstream& in, int version, wqglobal::Tracer* tracer) override;

    trimesh::TriMesh mesh; // vertices, faces and box only
    CombParam param;
    ErrorCode code = NoError;
};

} // namespace facetweave
