/*
 * Turns a host scene into the engine's model and configuration. build_model_from_scene first
 * writes the scene settings into the configuration and fills the gaps with defaults, then makes a
 * model object for each group with a volume for each of its sources, and last copies calibration,
 * thumbnails and plates into the extras. Engine object ids go back into the scene as the objects
 * are made, so that a later failure can be traced to the host's group. release_scene_meshes
 * belongs after the build, which reads the meshes.
 */
#include "engine_api/SceneModel.hpp"

#include <stratum/VxSliceException.h>

#include "engine_api/HostRecords.hpp"
#include "engine_api/MeshConversion.hpp"
#include "engine_api/SliceModelBlocks.hpp"

#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine/model/ModelConfig.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/ModelVolumeType.hpp"
#include "engine/model/Transformation.hpp"

#include <scrivo/KVLog.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace stratum {

namespace {

// Scene-level keys that describe the host's presets, not the print.
bool excluded_scene_key(std::string_view key) {
    static constexpr std::array<std::string_view, 7> excluded = {
        "brim_ears",    "different_settings_to_system", "inherits", "inherits_group", "preset_name",
        "preset_names", "tree_support_with_infill"};
    // Whole keys are compared, not prefixes, which is why "inherits" and "inherits_group" each
    // need an entry of their own.
    return std::find(excluded.begin(), excluded.end(), key) != excluded.end();
}

void apply_settings(const Settings* settings, Plyvex::ModelConfig& target) {
    if (!settings)
        return;
    // Walks the entries of this layer alone; values that would come from a parent of the settings
    // are not applied.
    for (const auto& [key, value] : settings->entries())
        Plyvex::settings_set_option_text(&target, key, value);
}

void add_object_volume(Plyvex::ModelObject& object, const VxObject& source) {
    // A broken mesh stops the slice with its fault, not later as an object
    // without layers.
    if (source.mesh)
        if (const std::string fault = trimesh_fault(*source.mesh); !fault.empty())
            throw VxSliceException("The mesh of \"" + source.name + "\" cannot be used: " + fault,
                                   object.id());
    Plyvex::IndexedMesh mesh;
    // A source without a mesh gives an empty volume silently; the error is logged only when there
    // was a mesh that did not convert.
    if (!trimesh_to_indexed_mesh(source.mesh.get(), mesh) && source.mesh)
        scrivo::KVLog::Instance().error("build_model_from_scene: the mesh of \"{}\" is not usable "
                                        "and gives an empty volume.",
                                        source.name);
    Plyvex::ModelVolume* volume = object.add_volume(std::move(mesh));
    try {
        // An unknown type is logged and the volume stays in the object with the type add_volume
        // gave it, so one bad value does not end the run.
        volume->set_type(Plyvex::checked_model_volume_type(source.modelType, true));
    } catch (const std::exception& error) {
        scrivo::KVLog::Instance().error("build_model_from_scene: {}", error.what());
    }
    // The volume was recentred on its mesh's box when added; the scene's
    // transform places the mesh as given, so it applies after that shift.
    volume->set_transformation_matrix(
        Plyvex::transform3d_multiply(xform_to_transform3d(source.transform), volume->get_matrix()));
    // The profile is kept on the object while the paint below is kept on the volume, so the
    // sources of one group all write to the same profile.
    set_layer_height_profile(object.layer_height_profile, source.layerHeightProfile);
    set_volume_paint(volume, &Plyvex::ModelVolume::mmu_segmentation_facets, source.spreadColor);
    set_volume_paint(volume, &Plyvex::ModelVolume::seam_facets, source.spreadSeam);
    set_volume_paint(volume, &Plyvex::ModelVolume::supported_facets, source.spreadSupport);
    apply_settings(source.settings.get(), volume->config);
}

} // namespace

// Drops the scene's reference; the memory is freed once no other shared pointer holds the mesh.
// Building from the scene again afterwards gives empty volumes, as a null mesh is accepted.
void release_scene_meshes(VxScene& scene) {
    for (const auto& group : scene.groups)
        for (VxObject& object : group->objects)
            object.mesh.reset();
}

void add_missing_print_options(Plyvex::DynamicPrintConfig& config) {
    for (const auto& [key, definition] : Plyvex::print_config_def().options)
        if (!config.has(key))
            config.put_owned_option(key, definition.create_default_option());
}

void build_model_from_scene(VxScene& scene, Plyvex::Model& model,
                            Plyvex::DynamicPrintConfig& config, SceneExtras& extras) {
    if (scene.sceneSettings) {
        for (const auto& [key, value] : scene.sceneSettings->entries()) {
            if (excluded_scene_key(key))
                continue;
            // The host's name for the plate it ships with.
            const std::string& text =
                key == "curr_bed_type" && value == "Default Plate" ? "Textured PEI Plate" : value;
            Plyvex::config_set_option_text(&config, key, text);
        }
    }
    // Skips keys that are already present, so the scene's values survive it.
    add_missing_print_options(config);

    for (const auto& group : scene.groups) {
        Plyvex::ModelObject* object = model.add_object();
        // Failures carry the engine's id, and slice_scene looks the host's id up through this
        // record.
        scene.recordObjectIdInfo(group->sceneObjectId, object->id());
        object->add_instance()->transformation.set_matrix(xform_to_transform3d(group->transform));
        if (!group->objects.empty())
            object->name = group->objects.front().name;
        apply_settings(group->settings.get(), object->config);
        // Negative parts go last, so that they cut what stands before them.
        for (const VxObject& source : group->objects)
            if (source.modelType != 1)
                add_object_volume(*object, source);
        // The group's order is kept within each pass: sources of types 0, 1, 0 become volumes of
        // types 0, 0, 1.
        for (const VxObject& source : group->objects)
            if (source.modelType == 1)
                add_object_volume(*object, source);
    }

    if (scene.calibParams.CalibMode > 0)
        extras.calibration = engine_calibration(scene.calibParams);
    const std::vector<Plyvex::ThumbnailData> thumbnails = engine_thumbnails(scene.thumbnails);
    // Thumbnails are appended to what the extras already hold, whereas a plate replaces an earlier
    // one with the same key.
    extras.thumbnails.insert(extras.thumbnails.end(), thumbnails.begin(), thumbnails.end());
    for (const auto& [key, plate] : scene.plates)
        extras.plates[key] = plate;
}

} // namespace stratum
