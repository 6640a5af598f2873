#include <stratum/VxSliceModel.h>

#include "engine_api/MeshConversion.hpp"
#include "engine_api/SliceModelBlocks.hpp"

#include "engine/config/DynamicConfig.hpp"
#include "engine/model/ModelConfig.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/ModelVolumeType.hpp"

#include <scrivo/KVLog.h>

#include <algorithm>
#include <cmath>

namespace stratum {

void SliceObjectRecord::detach() {
    object = nullptr;
    instance = nullptr;
    for (const auto& volume : volumes)
        volume->record()->volume = nullptr;
}

SliceModelBlock::~SliceModelBlock() {
    // Host copies of the handles may outlive the model: they go blind first.
    for (const auto& object : objects)
        object->record()->detach();
}

int64_t SliceModelBlock::host_id_of(uint64_t engine_object_id) const {
    for (const auto& handle : objects) {
        const auto& record = *handle->record();
        if (record.object && record.object->id() == engine_object_id)
            return record.host_id;
    }
    return -1;
}

// ---- volumes

VxSliceVolume::VxSliceVolume() : record_(std::make_shared<SliceVolumeRecord>()) {}
VxSliceVolume::VxSliceVolume(std::shared_ptr<SliceVolumeRecord> record)
    : record_(record ? std::move(record) : std::make_shared<SliceVolumeRecord>()) {}

void VxSliceVolume::setHostID(int64_t id) {
    record_->host_id = id;
}

void VxSliceVolume::setName(const std::string& name) {
    if (record_->volume)
        record_->volume->name = name;
}

void VxSliceVolume::setMatrix(const trimesh::XForm<double>& matrix) {
    if (record_->volume)
        record_->volume->set_transformation_matrix(xform_to_transform3d(matrix));
}

void VxSliceVolume::setMeshData(std::shared_ptr<trimesh::TriMesh> mesh) {
    if (!mesh || !record_->volume)
        return;
    Plyvex::TriangleMesh converted;
    trimesh_to_triangle_mesh(mesh.get(), converted);
    record_->volume->set_mesh(std::make_shared<const Plyvex::TriangleMesh>(std::move(converted)));
    record_->volume->update_convex_hull();
}

void VxSliceVolume::setModelType(int type) {
    if (!record_->volume)
        return;
    try {
        record_->volume->set_type(Plyvex::checked_model_volume_type(type, true));
    } catch (const std::exception& error) {
        scrivo::KVLog::Instance().error("VxSliceVolume::setModelType: {}", error.what());
    }
}

void VxSliceVolume::setParameter(const std::string& key, const std::string& value) {
    if (record_->volume)
        Plyvex::settings_set_option_text(&record_->volume->config, key, value);
}

void VxSliceVolume::clearParameter() {
    if (!record_->volume)
        return;
    record_->volume->config.config = Plyvex::DynamicPrintConfig();
    record_->volume->config.touch();
}

void VxSliceVolume::regenerateID() {
    if (record_->volume)
        record_->volume->assign_new_ids();
}

void set_volume_paint(Plyvex::ModelVolume* volume,
                      Plyvex::FacetsAnnotation Plyvex::ModelVolume::*target,
                      const std::vector<std::string>& paint) {
    if (!volume || paint.size() != volume->mesh().facets_count())
        return;
    Plyvex::FacetsAnnotation& annotation = volume->*target;
    annotation.reset();
    for (size_t facet = 0; facet < paint.size(); ++facet)
        if (!paint[facet].empty())
            annotation.triangle_from_hex(int(facet), paint[facet]);
}

void VxSliceVolume::setSpreadSupport(const std::vector<std::string>& paint) {
    set_volume_paint(record_->volume, &Plyvex::ModelVolume::supported_facets, paint);
}
void VxSliceVolume::setSpreadSeam(const std::vector<std::string>& paint) {
    set_volume_paint(record_->volume, &Plyvex::ModelVolume::seam_facets, paint);
}
void VxSliceVolume::setSpreadColor(const std::vector<std::string>& paint) {
    set_volume_paint(record_->volume, &Plyvex::ModelVolume::mmu_segmentation_facets, paint);
}

// ---- objects

VxSliceObject::VxSliceObject() : record_(std::make_shared<SliceObjectRecord>()) {}
VxSliceObject::VxSliceObject(std::shared_ptr<SliceObjectRecord> record)
    : record_(record ? std::move(record) : std::make_shared<SliceObjectRecord>()) {}

VxSliceVolume* VxSliceObject::add_volume() {
    auto record = std::make_shared<SliceVolumeRecord>();
    if (record_->object)
        record->volume = record_->object->add_volume(Plyvex::TriangleMesh());
    record_->volumes.push_back(std::make_unique<VxSliceVolume>(std::move(record)));
    return record_->volumes.back().get();
}

void VxSliceObject::remove_volume(VxSliceVolume* volume) {
    if (!volume || !record_->object)
        return;
    Plyvex::ModelVolume* target = volume->record()->volume;
    auto& volumes = record_->object->volumes;
    auto found = std::find(volumes.begin(), volumes.end(), target);
    if (!target || found == volumes.end())
        return;
    record_->object->delete_volume(size_t(found - volumes.begin()));
    volume->record()->volume = nullptr;
    auto& handles = record_->volumes;
    handles.erase(std::remove_if(handles.begin(), handles.end(),
                                 [volume](const auto& handle) { return handle.get() == volume; }),
                  handles.end());
}

void VxSliceObject::setHostID(int64_t id) {
    record_->host_id = id;
}

void VxSliceObject::setName(const std::string& name) {
    if (record_->object)
        record_->object->name = name;
}

void VxSliceObject::setMatrix(const trimesh::XForm<double>& matrix) {
    if (record_->instance)
        record_->instance->transformation.set_matrix(xform_to_transform3d(matrix));
}

void VxSliceObject::setLayerHeight(const std::vector<double>& profile) {
    if (record_->object)
        set_layer_height_profile(record_->object->layer_height_profile, profile);
}

void VxSliceObject::setVisible(bool visible) {
    if (record_->instance)
        record_->instance->printable = visible;
}

void VxSliceObject::setParameter(const std::string& key, const std::string& value) {
    if (record_->object)
        Plyvex::settings_set_option_text(&record_->object->config, key, value);
}

void VxSliceObject::clearParameter() {
    if (!record_->object)
        return;
    record_->object->config.config = Plyvex::DynamicPrintConfig();
    record_->object->config.touch();
}

void set_layer_height_profile(Plyvex::LayerHeightProfile& target,
                              const std::vector<double>& profile) {
    // NaN compares unequal, so a profile holding one is always taken.
    if (target.values == profile)
        return;
    target.values = profile;
    target.touch();
}

// ---- model and print

VxSliceModel::VxSliceModel() : block_(std::make_shared<SliceModelBlock>()) {}

VxSliceObject* VxSliceModel::add_object() {
    auto record = std::make_shared<SliceObjectRecord>();
    record->object = block_->model.add_object();
    record->instance = record->object->add_instance();
    block_->objects.push_back(std::make_unique<VxSliceObject>(std::move(record)));
    return block_->objects.back().get();
}

void VxSliceModel::remove_object(VxSliceObject* object) {
    auto& handles = block_->objects;
    auto found = std::find_if(handles.begin(), handles.end(),
                              [object](const auto& handle) { return handle.get() == object; });
    if (!object || found == handles.end())
        return;
    SliceObjectRecord& record = *object->record();
    if (record.object)
        block_->model.delete_object(record.object);
    record.detach();
    handles.erase(found);
}

void VxSliceModel::setParameter(const std::string& key, const std::string& value) {
    Plyvex::config_set_option_text(&block_->config, key, value);
}

void VxSliceModel::setPlateInfo(const PlateInfo& info) {
    PlateInfo copy = info;
    block_->model.current_plate = 0;
    block_->plates.clear();
    block_->plates.emplace(0, std::move(copy));
}

VxSlicePrint::VxSlicePrint() : block_(std::make_shared<SlicePrintBlock>()) {}

} // namespace stratum
