#pragma once
// Letters embossed into meshes: glyph outlines seen through the host's camera
// are cut into the surface the user looks at and raised or sunk, and planar
// outlines are cut into chosen faces. The functions share process-wide state
// (located points, change cache) and take letterStateMutex() for the call.

#include <string>
#include <vector>

#include "facetweave/LetterCamera.h"
#include "trimesh/TriMesh.h"
#include "trimesh/Vec.h"
#include "wqglobal/Tracer.h"

namespace facetweave {

struct LetterParam {
    bool concave = false; // true sinks the letters, false raises them
    float depth = 0.0f;   // model units the letter region moves
    std::string fileName; // capture file written before processing; empty: none
};

// Diagnostic interface of the host; accepted and never called.
class LetterDebugger {
public:
    virtual ~LetterDebugger() = default;
};

// Glyphs, each a list of closed contours; x and y in the camera's normalized
// device coordinates.
using LetterOutlines = std::vector<std::vector<std::vector<trimesh::vec3>>>;

// The letter road on one mesh: always returns a new mesh (a copy of the
// input, cut and extruded when success comes back true). tracer may be null.
trimesh::TriMesh* letterOnMesh(const trimesh::TriMesh* mesh, const SimpleCamera& camera,
                               const LetterParam& param, const LetterOutlines& outlines,
                               bool& success, LetterDebugger* debugger, wqglobal::Tracer* tracer);

// A new mesh with the letters, or null for a null mesh, no outlines, a mesh
// without faces, a repeat of the previous result or outlines over no face.
// Writes the capture file of the request first when param.fileName is set.
trimesh::TriMesh* letter(trimesh::TriMesh* mesh, const SimpleCamera& camera,
                         const LetterParam& param, const LetterOutlines& outlines,
                         LetterDebugger* debugger, wqglobal::Tracer* tracer);

// letter for several meshes, nearest to the camera first; an outline point
// cut into a nearer mesh is not cut into a farther one. out[i] receives the
// new mesh for meshes[i] (a copy when nothing was cut); null meshes get null.
void MeshGroupInterface(const std::vector<trimesh::TriMesh*>& meshes, const SimpleCamera& camera,
                        const LetterParam& param, const LetterOutlines& outlines,
                        std::vector<trimesh::TriMesh*>& out, LetterDebugger* debugger,
                        wqglobal::Tracer* tracer);

// Cuts the polylines (x-y, copied) into the listed faces of mesh and replaces
// mesh by those faces, cut and renumbered; faces not listed are gone.
void embedingAndCutting(trimesh::TriMesh* mesh,
                        const std::vector<std::vector<trimesh::vec2>>& polylines,
                        std::vector<int>& faces, bool closed);

} // namespace facetweave
