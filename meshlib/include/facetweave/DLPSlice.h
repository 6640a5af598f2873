#pragma once
// Resin (DLP) slicing: a list of triangle meshes becomes one stack of layers
// for the whole build, each layer holding the union of all objects' closed
// outlines at its height. Model units in, scaled integers out (a millionth
// of a model unit). Failure is reported by false and a log line, never by an
// exception.

#include <cstdint>
#include <vector>

#include "facetweave/DLPData.h"
#include "trimesh/TriMesh.h"
#include "wqglobal/Tracer.h"

namespace facetweave {

struct DLPSliceObject {
    trimesh::TriMesh* mesh = nullptr; // not owned; vertices and faces are read as they are
    std::int64_t reserved = 0;        // host data, not read
};

struct DLPSliceParam {
    float initial_layer_thickness = 0.05f; // model units: height of the first cut
    float layer_thickness = 0.05f;         // model units: spacing of the other layers
    std::int32_t initial_layer_count = 1;  // layers placed by the initial rule; below 0 taken as 0
    std::int32_t reserved[3] = {0, 0, 0};  // host fields, not read
    float contour_offset = 0.0f;           // model units, outward when positive
    bool reserved_flags[2] = {false, false};
    float reserved_values[6] = {0, 0, 0, 0, 0, 0};
};

// Most layers one call produces: a thinner layer over a taller build is
// refused rather than exhausting memory.
inline constexpr std::int64_t kMaxDlpLayers = 200000;

// The cut heights in scaled units for first cut a, spacing b (> 0), c layers
// by the initial rule and model top `top`: z[i] = a + i b for i < c, then
// c a + b / 2 + (i - c) b. Empty when top lies at least one layer below the
// first cut; false (and empty) when more than kMaxDlpLayers would be needed.
bool dlpLayerHeights(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t top,
                     std::vector<std::int64_t>& heights);

// Slices objects into data, uniting with the outlines data already holds.
// Progress 0.3, 0.6, 0.7, 0.9 on the tracer (may be null), which may stop
// the run between stages (progress 1.0, false). False, with data unchanged,
// for a layer thickness that is not positive after scaling, an object whose
// mesh facetweave::checkMesh refuses (a face naming a missing vertex, a
// non-finite coordinate), no usable mesh,
// no layer, too many layers, a cancel or a clipping failure. Objects with a
// null or empty mesh are skipped. Runs on as many OpenMP threads as there are
// processors (threads > 0: that many); the process's OpenMP thread count is
// restored before returning.
bool dlp_slice(const std::vector<DLPSliceObject>& objects, const DLPSliceParam& param,
               DLPData& data, wqglobal::Tracer* tracer, int threads = 0);

} // namespace facetweave
