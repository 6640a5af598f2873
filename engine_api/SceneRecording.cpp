/*
 * Copies an engine model and its configuration into a new scene and saves that to a file. Each
 * object that qualifies becomes a group holding its own settings and the transform of its first
 * instance; each volume becomes a record with its type, settings, transform and a mesh copied
 * vertex by vertex. The engine's model is only read.
 */
#include "engine_api/SceneRecording.hpp"

#include <stratum/VxScene.h>

#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"

namespace stratum {

namespace {

trimesh::XForm<double> to_xform(const Plyvex::Transform3d& transform) {
    trimesh::XForm<double> xform;
    // Copies the 16 values in storage order without transposing, so both matrix types must lay
    // their elements out alike.
    std::copy(transform.matrix().data(), transform.matrix().data() + 16, xform.m);
    return xform;
}

std::shared_ptr<Settings> to_settings(const Plyvex::DynamicConfig& config) {
    auto settings = std::make_shared<Settings>();
    // Options are stored as their serialized text; a key without an option is left out.
    for (const auto& [key, option] : config.options())
        if (option)
            settings->add(key, option->serialize());
    return settings;
}

} // namespace

void record_scene(const Plyvex::Model& model, const Plyvex::DynamicPrintConfig& config,
                  const std::string& path) {
    VxScene scene;
    scene.setSceneSettings(to_settings(config));
    for (const Plyvex::ModelObject* object : model.objects) {
        if (!object->printable || object->instances.empty())
            continue;
        const Plyvex::ModelInstance& instance = *object->instances.front();
        // Only the first instance decides: if it is outside the volume, the object is skipped even
        // when a later instance would print.
        if (!instance.printable ||
            instance.print_volume_state != Plyvex::ModelInstancePrintVolumeState::Inside)
            continue;
        VxGroup& group = *scene.groups.emplace_back(std::make_unique<VxGroup>());
        group.settings = to_settings(object->config.config);
        group.transform = to_xform(instance.get_matrix());
        for (const Plyvex::ModelVolume* volume : object->volumes) {
            VxObject& record = group.objects.emplace_back();
            record.settings = to_settings(volume->config.config);
            record.modelType = int32_t(volume->type());
            // Stays relative to the object, since the instance's placement is already in the
            // group's transform.
            record.transform = to_xform(volume->get_matrix());
            auto mesh = std::make_shared<trimesh::TriMesh>();
            for (const auto& vertex : volume->mesh().its.vertices)
                mesh->vertices.push_back({vertex.x(), vertex.y(), vertex.z()});
            for (const auto& face : volume->mesh().its.indices)
                mesh->faces.push_back({face.x(), face.y(), face.z()});
            record.mesh = std::move(mesh);
        }
    }
    scene.save(path);
}

} // namespace stratum
