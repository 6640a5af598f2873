// Cells for embedded hexagon holes: the pipeline's region, alignment, cell
// placement and corner heights with a fixed parameter set.
#include "facetweave/EmbedHolesHexa.h"

#include <atomic>
#include <mutex>

#include "facetweave/MeshCheck.h"
#include "meshlib/honeycomb/CombPipeline.h"

namespace facetweave {

namespace {

// Atomic because one thread may switch it while another is generating cells; a call reads it once,
// after the mesh check.
std::atomic<bool> debugFile{false};

// Calls share one file name; one writes at a time.
void dumpInput(MeshEdgeTopology& topology) {
    static std::mutex fileMutex;
    const std::lock_guard<std::mutex> lock(fileMutex);
    topology.computeFaceNormals(true, false);
    topology.writeSTL("inputmesh", true);
}

} // namespace

void setEmbedHolesDebugFile(bool enable) {
    debugFile = enable;
}

// Runs the pipeline only as far as cells with heights: no columns are built and nothing is merged.
// A mesh that fails the check gives no polygons, radius 0 and both closed flags set.
HexaPolygons generateEmbedHolesHexa(const trimesh::TriMesh* mesh) {
    HexaPolygons result;
    result.closeTop = true;
    result.closeBottom = true;
    result.radius = 0.0f;
    if (!checkMesh(mesh, "facetweave::generateEmbedHolesHexa")) {
        return result;
    }
    MeshEdgeTopology topology(mesh);
    if (debugFile) {
        dumpInput(topology);
    }
    CombContext context;
    context.mode = 0;
    context.holeRadius = 3.0;
    context.wallWidth = 2.0;
    context.shellThickness = 2.0;
    CombWork work;
    trimesh::vec3 normal;
    trimesh::vec3 shift;
    ErrorCode code = NoError;
    // The cells and the height mesh below are both taken from this same topology object, so the
    // two share one frame and cell positions can be looked up in the field directly.
    alignToRegion(topology, context, work, normal, shift, code);
    buildRegionCells(topology, context, work);

    std::unique_ptr<trimesh::TriMesh> aligned = topology.toTriMesh();
    aligned->bbox.valid = false;
    aligned->computeBoundingBox();
    const HeightField field(*aligned, work.otherFaces);
    sampleCellHeights(field, context.shellThickness, work.cells);

    result.radius = float(work.cellRadius);
    // Moved out last, since the sampling above still writes into work.cells.
    result.polygons = std::move(work.cells);
    return result;
}

} // namespace facetweave
