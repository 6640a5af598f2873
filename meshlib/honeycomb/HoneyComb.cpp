// The honeycomb request: parameter checks and the generate entry.
#include "facetweave/HoneyComb.h"

#include "meshlib/honeycomb/CombCapture.h"
#include "meshlib/honeycomb/CombPipeline.h"
#include "scrivo/KVLog.h"

namespace facetweave {

namespace {

// NaN is outside every range.
bool outside(float v, float lo, float hi) {
    return !(v >= lo && v <= hi);
}

} // namespace

int checkParam(const CombParam& param) {
    if (outside(param.shellThickness, 0.5f, 10.0f)) {
        return 1;
    }
    if (outside(param.hexagonSize, 1.0f, 10.0f)) {
        return 2;
    }
    if (outside(param.wallWidth, 1.0f, param.hexagonSize)) {
        return 3;
    }
    // Only holes need room in the wall: without them small hexagons are fine.
    if (param.holeEnabled && outside(param.holeDiameter, 1.0f, param.hexagonSize * 0.5f - 0.5f)) {
        return 4;
    }
    if (outside(param.holeGap, 1.0f, 10.0f)) {
        return 5;
    }
    if (outside(param.holeStartHeight, 1.0f, 3.0f)) {
        return 6;
    }
    if (param.selectionMode == 0) {
        return 0;
    }
    if (param.selectionMode != 1) {
        return 7;
    }
    const auto& groups = param.faceGroups;
    if (groups.size() < 2 || groups[0].empty() || groups[1].empty()) {
        return 8;
    }
    return 0;
}

std::shared_ptr<trimesh::TriMesh> honeyCombGenerate(const trimesh::TriMesh* mesh, ErrorCode& code,
                                                    const CombParam& param,
                                                    wqglobal::Tracer* tracer) {
    if (!param.captureFile.empty() && mesh != nullptr) {
        writeCombCapture(*mesh, code, param);
    }
    ErrorCode result = NoError;
    std::shared_ptr<trimesh::TriMesh> shell;
    const int failed = checkParam(param);
    if (mesh != nullptr && failed != 0) {
        // Out-of-range sizes give broken shells or runaway grids: refuse them.
        scrivo::KVLog::Instance().warn("facetweave::honeyCombGenerate : parameter test {} failed.",
                                       failed);
        result = failed >= 7 ? InvalidMode : InvalidParam;
    } else {
        shell = buildHoneyComb(mesh, result, combContextFrom(param), tracer);
    }
    code = result;
    return shell;
}

} // namespace facetweave
