// The resin slice entry: layer heights, plane cuts, assembly, finishing and
// the merge of all objects into the result record.
#include "facetweave/DLPSlice.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "facetweave/FaceTopology.h"
#include "facetweave/LayerAssembly.h"
#include "facetweave/MeshCheck.h"
#include "facetweave/MeshObject.h"
#include "facetweave/PolygonGroup.h"
#include "facetweave/ScaledUnits.h"
#include "facetweave/SliceLayerBuilder.h"
#include "scrivo/KVLog.h"

namespace facetweave {

namespace {

// Squared simplification lengths in scaled units (50 each).
constexpr std::int64_t kMinSegmentLengthSq = 50 * 50;
constexpr std::int64_t kMaxDeviationSq = 50 * 50;

// Thicknesses are held in scaled integer units, like the mesh heights they are compared with,
// while the contour offset stays as the caller gave it.
struct SliceInput {
    std::vector<std::shared_ptr<MeshObject>> meshes;
    std::int64_t initialLayerThickness = 0;
    std::int64_t layerThickness = 0;
    std::int64_t initialLayerCount = 0;
    float contourOffset = 0.0f;
    bool offsetEnabled = false;
};

// The process's OpenMP thread count for the length of one call.
class ThreadCountScope {
public:
    // The old count is read in the initializer, before the next call replaces it. Zero or a
    // negative number asks for as many threads as there are processors.
    explicit ThreadCountScope(int threads) : previous_(omp_get_max_threads()) {
        omp_set_num_threads(threads > 0 ? threads : omp_get_num_procs());
    }
    // Runs on every way out of the slice, so early returns restore the count too.
    ~ThreadCountScope() { omp_set_num_threads(previous_); }
    // A copy would restore the old count a second time, possibly in the middle of a slice.
    ThreadCountScope(const ThreadCountScope&) = delete;
    ThreadCountScope& operator=(const ThreadCountScope&) = delete;

private:
    int previous_;
};

// Runs body(i) for every layer in parallel; false when any iteration threw
// (an exception must not leave an OpenMP region).
template <typename Body>
bool forEachLayer(std::size_t count, Body body) {
    // One char per layer lets threads set flags side by side; the packed bits of vector<bool>
    // would share bytes and race.
    std::vector<char> failed(count, 0);
    const auto n = static_cast<std::int64_t>(count);
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < n; ++i) {
        try {
            // Iterations run at the same time and in no fixed order, so the body may write only to
            // data of its own layer. A failure does not stop the other layers; it shows in the
            // result once all have run.
            body(static_cast<std::size_t>(i));
        } catch (const std::exception&) {
            failed[static_cast<std::size_t>(i)] = 1;
        }
    }
    return std::find(failed.begin(), failed.end(), 1) == failed.end();
}

// Reports a stage's progress; true when the tracer asks to stop.
bool stopAfter(wqglobal::Tracer* tracer, float fraction) {
    // Without a tracer the slice cannot be cancelled.
    if (tracer == nullptr) {
        return false;
    }
    tracer->progress(fraction);
    if (tracer->interrupt()) {
        // A cancelled run still reports full progress before it ends.
        tracer->progress(1.0f);
        return true;
    }
    return false;
}

// Returns false in every case, so that a stage can log and leave in a single return statement.
bool failed(const char* stage) {
    scrivo::KVLog::Instance().warn("facetweave::dlp_slice : the {} stage failed on a layer.",
                                   stage);
    return false;
}

} // namespace

bool dlpLayerHeights(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t top,
                     std::vector<std::int64_t>& heights) {
    heights.clear();
    if (b <= 0) {
        return true;
    }
    // With top = 1000, a = 200 and b = 100 this is ceil(800 / 100) + 1 = 9 layers. For c = 1 the
    // heights are then 200, 250, 350 and so on up to 950: layers after the first c are cut at half
    // their thickness.
    const double count = std::ceil(double(top - a) / double(b)) + 1.0;
    // When top lies at least one b below a, the count is zero or less; the result is then an empty
    // list and still true, so callers must test for emptiness themselves.
    if (!(count > 0.0)) {
        return true;
    }
    // Compared while still a double, so an enormous count is neither cast nor allocated.
    if (count > double(kMaxDlpLayers)) {
        return false;
    }
    const auto n = static_cast<std::int64_t>(count);
    c = std::max<std::int64_t>(c, 0);
    heights.resize(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        heights[i] = i < c ? a + i * b : c * a + b / 2 + (i - c) * b;
    }
    return true;
}

// Each stage runs over all layers of all objects before the next begins, with a progress report
// and a chance to cancel between stages. data changes only in the final swap, so a false return,
// cancelled or failed, leaves it alone.
bool dlp_slice(const std::vector<DLPSliceObject>& objects, const DLPSliceParam& param,
               DLPData& data, wqglobal::Tracer* tracer, int threads) {
    SliceInput input;
    input.initialLayerThickness = toScaledUnits(param.initial_layer_thickness);
    input.layerThickness = toScaledUnits(param.layer_thickness);
    input.initialLayerCount = param.initial_layer_count;
    input.contourOffset = param.contour_offset;
    input.offsetEnabled = std::fabs(param.contour_offset) > 1e-6f;
    // Tested after scaling, so a positive thickness that scales to 0 is refused as well.
    if (input.layerThickness <= 0) {
        scrivo::KVLog::Instance().warn("produceSliceInput error.  layer_thickness = [{}]",
                                       static_cast<std::int32_t>(input.layerThickness));
        return false;
    }
    if (objects.empty()) {
        return false;
    }
    // A NaN corner would be cut as if it sat at 0, a face naming a missing
    // vertex would be dropped: either way a wrong solid, not a slice.
    for (const DLPSliceObject& object : objects) {
        // Objects without a mesh pass here and are skipped below; a single bad mesh refuses the
        // whole slice.
        if (object.mesh != nullptr && !checkMesh(object.mesh, "facetweave::dlp_slice")) {
            return false;
        }
    }
    AABB3D bounds;
    for (const DLPSliceObject& object : objects) {
        if (std::shared_ptr<MeshObject> mesh = MeshObject::fromTriMesh(object.mesh)) {
            // The bounds cover all objects, so one list of heights serves them all and layer i
            // means the same height in each. The merge relies on this.
            bounds.include(mesh->bounds);
            input.meshes.push_back(std::move(mesh));
        }
    }
    if (input.meshes.empty()) {
        scrivo::KVLog::Instance().warn("facetweave::dlp_slice : none of the {} objects has a mesh "
                                       "with faces.",
                                       objects.size());
        return false;
    }

    // Must live to the end of the function, since all parallel stages below depend on it.
    const ThreadCountScope threadCount(threads);
    std::vector<std::int64_t> heights;
    if (!dlpLayerHeights(input.initialLayerThickness, input.layerThickness, input.initialLayerCount,
                         bounds.max.z, heights)) {
        scrivo::KVLog::Instance().warn(
            "facetweave::dlp_slice : layers of {} over a height of {} need more than {} layers.",
            param.layer_thickness, double(bounds.max.z) / kScaledPerUnit, kMaxDlpLayers);
        return false;
    }
    if (heights.empty()) {
        return false;
    }
    if (stopAfter(tracer, 0.3f)) {
        return false;
    }

    const std::size_t n = heights.size();
    std::vector<std::vector<LayerSlice>> slices(input.meshes.size());
    for (std::size_t o = 0; o < input.meshes.size(); ++o) {
        const MeshObject& mesh = *input.meshes[o];
        std::vector<LayerSlice>& layers = slices[o];
        layers.resize(n);
        FaceTopology topology;
        // Built once per object before the parallel loop, whose threads then share it.
        topology.buildHeights(&mesh);
        const bool cut = forEachLayer(n, [&](std::size_t i) {
            // A builder per layer keeps segments of different heights apart and spares the threads
            // any locking.
            SliceLayerBuilder builder;
            topology.collectSegments(heights[i], builder.segments, builder.faceToSegment);
            builder.buildLoops(mesh, layers[i].polygons.paths(), layers[i].openPolylines.paths());
            layers[i].z = heights[i];
        });
        if (!cut) {
            return failed("plane cut");
        }
    }
    if (stopAfter(tracer, 0.6f)) {
        return false;
    }
    for (std::vector<LayerSlice>& layers : slices) {
        if (!forEachLayer(n, [&](std::size_t i) { assembleLayer(layers[i]); })) {
            return failed("assembly");
        }
    }
    if (stopAfter(tracer, 0.7f)) {
        return false;
    }
    for (std::vector<LayerSlice>& layers : slices) {
        const bool finished = forEachLayer(n, [&](std::size_t i) {
            finishLayer(layers[i], kMinSegmentLengthSq, kMaxDeviationSq, input.contourOffset,
                        input.offsetEnabled);
        });
        if (!finished) {
            return failed("finishing");
        }
    }
    if (stopAfter(tracer, 0.9f)) {
        return false;
    }

    // Merged into a copy, so that a failure leaves data as it was.
    std::vector<DLPLayer> merged = data.layerList();
    // Layers already in data keep their paths and are united with the new ones; those past n are
    // dropped and missing ones start empty.
    merged.resize(n);
    // Objects are taken one after another because they all add to the same merged layers; within
    // one object each thread owns a different layer.
    for (const std::vector<LayerSlice>& layers : slices) {
        const bool united = forEachLayer(n, [&](std::size_t i) {
            ClipperLib::Paths& paths = merged[i].paths;
            merged[i].z = layers[i].z;
            const ClipperLib::Paths& add = layers[i].polygons.paths();
            paths.insert(paths.end(), add.begin(), add.end());
            // Uniting after each object fuses overlapping outlines, so the next object meets an
            // already merged layer.
            paths = PolygonGroup::unite(paths);
        });
        if (!united) {
            return failed("merge");
        }
    }
    data.layerList().swap(merged);
    return true;
}

} // namespace facetweave
