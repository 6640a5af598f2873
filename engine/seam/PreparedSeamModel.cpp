#include "engine/seam/PreparedSeamModel.hpp"

#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/seam/SeamVisibility.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

// The trees over this many triangles take under 1 MB.
constexpr size_t lazy_cast_triangles_max = 4096;

std::vector<PreparedSeamModel::Source> seam_model_sources(const PrintObject& object) {
    std::vector<PreparedSeamModel::Source> sources;
    if (const ModelObject* model_object = object.model_object())
        for (const ModelVolume* volume : model_object->volumes)
            sources.push_back({volume->mesh_ptr(), volume->type(), volume->get_matrix()});
    return sources;
}

bool same_source(const PreparedSeamModel::Source& a, const PreparedSeamModel::Source& b) {
    return a.mesh == b.mesh && a.type == b.type && a.matrix.matrix() == b.matrix.matrix();
}

bool has_painted_seams(const PrintObject& object) {
    const ModelObject* model_object = object.model_object();
    return model_object != nullptr &&
           std::any_of(model_object->volumes.begin(), model_object->volumes.end(),
                       [](const ModelVolume* volume) { return !volume->seam_facets.empty(); });
}

} // namespace

std::shared_ptr<const PreparedSeamModel> prepare_seam_model(const PrintObject& object,
                                                            const std::function<void()>& cancel) {
    if (!seam_uses_visibility(object.config().seam_position.value))
        return nullptr;
    auto model = std::make_shared<PreparedSeamModel>();
    model->sources = seam_model_sources(object);
    model->transform = object.centred_transformation();
    SeamModelInfo& info = model->info;
    // The visibility's trees are built while the samples' grid is made.
    compute_object_visibility(info, object, cancel, [&] {
        model->visibility =
            std::make_unique<SampleVisibility>(info.occlusion, info.samples, info.negative_start);
    });
    // A small mesh keeps its trees to the export, cast only for the samples the
    // placer reads: a part of flat faces has most of its samples far from any
    // wall (the lever reads 4,662 of 30,000). A larger one is cast now, while
    // the layers take little memory, so its trees are gone before the export,
    // where the print is largest.
    // Cast, the candidates read the samples' places, normals and values only:
    // the surface they were cast against and the triangles they lie on go too.
    if (info.occlusion.indices.size() > lazy_cast_triangles_max) {
        model->visibility->cast_all();
        info.occlusion = IndexedMesh();
        info.samples.source_triangles = std::vector<uint64_t>();
    }
    cancel();
    return model;
}

const PreparedSeamModel* matching_prepared_seam_model(const PrintObject& object) {
    const std::shared_ptr<const PreparedSeamModel>& model = object.prepared_seam_model();
    if (!model || has_painted_seams(object) ||
        model->transform.matrix() != object.centred_transformation().matrix())
        return nullptr;
    const std::vector<PreparedSeamModel::Source> sources = seam_model_sources(object);
    if (!std::equal(sources.begin(), sources.end(), model->sources.begin(), model->sources.end(),
                    same_source))
        return nullptr;
    return model.get();
}

} // namespace Plyvex
