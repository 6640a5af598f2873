/*
 * Builds an object's visibility model and turns it into one visibility value per seam candidate.
 * compute_object_visibility merges and decimates the volumes, then samples the result and lays a
 * grid over the samples. compute_candidate_visibility averages the samples the grid finds around
 * each candidate, so it needs that record complete, and changes only the candidates.
 */
#include "engine/seam/SeamVisibility.hpp"

#include "engine/model/IndexedMeshEditing.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/seam/ShortEdgeCollapse.hpp"
#include "engine/seam/SurfaceSampling.hpp"
#include "engine/seam/VisibilityRaycast.hpp"

#include <scrivo/KVLog.h>

#include <tbb/parallel_invoke.h>

#include <cmath>
#include <numbers>

namespace Plyvex {

namespace {

// Applied to the model parts and the negative volumes separately, so the merged mesh can hold up
// to 32000 triangles.
constexpr size_t occlusion_triangles = 16000;
constexpr size_t visibility_samples = 30000;

void append_volume_mesh(IndexedMesh& into, const ModelVolume& volume) {
    indexed_mesh_append_transformed(into, volume.mesh().its, volume.get_matrix());
}

} // namespace

bool seam_uses_visibility(SeamPosition mode) {
    return mode == spNearest || mode == spAligned;
}

float visibility_sample_radius(float total_area, size_t sample_count) {
    // Written as a negation so that a NaN area also gives 0.
    if (!(total_area > 0))
        return 0;
    const float density = float(sample_count) / total_area;
    // -ln 0.9 is about 0.105, so the disc holds 4 / 0.105, about 38 samples. At a density of 1 per
    // mm^2 that is 38 mm^2, a radius of about 3.5 mm; four times the density halves the radius.
    const float area = 4.f / (-std::log(0.9f) * density);
    return float(std::sqrt(double(area) / std::numbers::pi));
}

void compute_object_visibility(SeamModelInfo& info, const PrintObject& object,
                               std::function<void()> cancel,
                               const std::function<void()>& beside_grid) {
    scrivo::KVLog& log = scrivo::KVLog::Instance();
    log.debug("SeamPlacer: gather occlusion meshes: start");
    const Transform3d object_transform = object.centred_transformation();
    IndexedMesh& occlusion = info.occlusion;
    occlusion.clear();
    IndexedMesh negative;
    if (const ModelObject* model_object = object.model_object())
        for (const ModelVolume* volume : model_object->volumes) {
            if (volume->type() == ModelVolumeType::MODEL_PART)
                append_volume_mesh(occlusion, *volume);
            else if (volume->type() == ModelVolumeType::NEGATIVE_VOLUME)
                append_volume_mesh(negative, *volume);
        }
    cancel();
    log.debug("SeamPlacer: gather occlusion meshes: end");

    log.debug("SeamPlacer: decimate: start");
    indexed_mesh_collapse_short_edges(occlusion, occlusion_triangles);
    indexed_mesh_collapse_short_edges(negative, occlusion_triangles);
    // Taken after both collapses, which renumber the faces, and before the merge. With 16000 part
    // triangles left, the negative ones start at index 16000.
    info.negative_start = occlusion.indices.size();
    indexed_mesh_merge(occlusion, negative);
    negative.clear();
    indexed_mesh_transform(occlusion, object_transform, false);
    // Kept until the seams are placed: without the room of the full meshes.
    occlusion.indices.shrink_to_fit();
    occlusion.vertices.shrink_to_fit();
    log.debug("SeamPlacer: decimate: end");

    log.debug("SeamPlacer: Compute visibility sample points: start");
    // Sampled after the transform, so that the points, areas and radius are in the same frame as
    // the candidates' positions.
    info.samples = sample_surface_uniformly(visibility_samples, occlusion);
    info.sample_radius = visibility_sample_radius(info.samples.total_area, visibility_samples);
    const auto make_grid = [&] { info.sample_grid = SampleGrid(info.samples, info.sample_radius); };
    if (beside_grid)
        tbb::parallel_invoke(make_grid, beside_grid);
    else
        make_grid();
    log.debug("SeamPlacer: Compute visiblity sample points: end");
    cancel();
    log.debug("SeamPlacer: Mesh sample raidus: {}", info.sample_radius);
}

void compute_candidate_visibility(std::vector<LayerCandidates>& layers, const SeamModelInfo& info,
                                  const SampleVisibility& sample_visibility, size_t begin,
                                  size_t end) {
    const float r = info.sample_radius;
    SampleHits near;
    for (size_t i = begin; i < end; ++i)
        for (CandidatePoint& candidate : layers[i].candidates) {
            info.sample_grid.within_radius(info.samples.points, candidate.position, near);
            if (near.empty()) {
                // Also keeps the division below from becoming 0 / 0 when no sample was found.
                candidate.visibility = 1.f;
                continue;
            }
            float weighted = 0, weights = 0;
            for (const size_t j : near) {
                const Vec3f d = candidate.position - info.samples.points[j];
                // The first term falls with the distance from the sample's tangent plane, the
                // second with the plain distance. With r = 3.5, a sample 2 mm away within its
                // plane weighs 3.5 + 1.5 = 5, one 2 mm away along its normal 1.5 + 1.5 = 3. If
                // only the first is visible, the candidate gets 5 / 8 = 0.625.
                const float w = (r - std::abs(info.samples.normals[j].dot(d))) + (r - d.norm());
                weighted += w * sample_visibility(j);
                weights += w;
            }
            candidate.visibility = weighted / weights;
        }
}

} // namespace Plyvex
