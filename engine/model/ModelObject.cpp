#include "engine/model/ModelObject.hpp"

#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/geometry/ConvexHull.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelBackupHooks.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

namespace Plyvex {

ModelObject::ModelObject() : ObjectBase(0), config(0), layer_height_profile(0) {}

ModelObject::ModelObject(Model* model) : m_model(model) {}

ModelObject::ModelObject(const ModelObject& other)
    : ObjectBase(0), config(0), layer_height_profile(0), m_model(other.m_model) {
    assign_copy(other);
}

ModelObject::~ModelObject() {
    clear_volumes();
    clear_instances();
}

template <class Record>
void ModelObject::copy_owned(std::vector<Record*>& into, const std::vector<Record*>& from) {
    into.reserve(from.size());
    for (const Record* record : from) {
        auto copy = std::unique_ptr<Record>(new Record(*record));
        copy->m_object = this;
        into.push_back(copy.release());
    }
}

void ModelObject::assign_copy(const ModelObject& other) {
    ObjectBase::operator=(other);
    name = other.name;
    module_name = other.module_name;
    input_file = other.input_file;
    config = other.config;
    sla_support_points = other.sla_support_points;
    sla_points_status = other.sla_points_status;
    sla_drain_holes = other.sla_drain_holes;
    layer_config_ranges = other.layer_config_ranges;
    layer_height_profile = other.layer_height_profile;
    printable = other.printable;
    origin_translation = other.origin_translation;
    cut_id = other.cut_id;

    clear_volumes();
    copy_owned(volumes, other.volumes);
    clear_instances();
    copy_owned(instances, other.instances);
    invalidate_bounding_box();
}

ModelInstance* ModelObject::add_instance_copy(const ModelInstance& other) {
    auto copy = std::unique_ptr<ModelInstance>(new ModelInstance(other));
    copy->m_object = this;
    instances.push_back(copy.get());
    invalidate_bounding_box();
    return copy.release();
}

void ModelObject::assign_new_ids() {
    ObjectBase::assign_new_ids();
    config.assign_new_ids();
    layer_height_profile.assign_new_ids();
    for (ModelVolume* volume : volumes)
        volume->assign_new_ids();
    for (ModelInstance* instance : instances)
        instance->assign_new_ids();
}

void ModelObject::invalidate_bounding_box() const {
    m_instances_box_valid = false;
    m_min_max_z_valid = false;
    m_raw_box_valid = false;
}

void ModelObject::ensure_default_extruder() {
    const ConfigOption* extruder = config.config.get_option("extruder");
    if (extruder != nullptr && extruder->getInt() != 0)
        return;
    config.config.put_owned_option("extruder", std::make_unique<ConfigOptionInt>(1));
    config.touch();
}

void ModelObject::schedule_backup() {
    if (m_model == nullptr || !m_model->backup_enabled || volumes.empty() || instances.empty())
        return;
    const ModelBackupHooks& hooks = model_backup_hooks();
    if (!hooks.schedule)
        throw RuntimeError("Model backup is enabled but no backup manager is running");
    hooks.schedule(*this);
}

ModelInstance* ModelObject::add_instance() {
    instances.push_back(new ModelInstance(this));
    invalidate_bounding_box();
    if (instances.size() == 1)
        schedule_backup();
    return instances.back();
}

ModelInstance* ModelObject::add_instance_from(const ModelInstance& other) {
    instances.push_back(new ModelInstance(this, other));
    invalidate_bounding_box();
    return instances.back();
}

ModelVolume* ModelObject::append_volume(ModelVolume* volume) {
    std::unique_ptr<ModelVolume> owned(volume);
    volumes.push_back(owned.get());
    return owned.release();
}

ModelVolume* ModelObject::add_volume(const TriangleMesh& mesh, ModelVolumeType type) {
    checked_model_volume_type(int32_t(type), false);
    return added_centred(new ModelVolume(this, mesh, type));
}

ModelVolume* ModelObject::add_volume(IndexedMesh&& mesh, ModelVolumeType type) {
    checked_model_volume_type(int32_t(type), false);
    return added_centred(new ModelVolume(this, std::move(mesh), type));
}

ModelVolume* ModelObject::added_centred(ModelVolume* fresh) {
    ModelVolume* volume = append_volume(fresh);
    volume->center_geometry(true);
    invalidate_bounding_box();
    schedule_backup();
    return volume;
}

ModelVolume* ModelObject::add_volume_copy(const ModelVolume& other, ModelVolumeType type) {
    checked_model_volume_type(int32_t(type), true);
    auto volume = std::unique_ptr<ModelVolume>(new ModelVolume(this, other));
    if (type != ModelVolumeType::INVALID && type != volume->type())
        volume->set_type(type);
    ModelVolume* added = append_volume(volume.release());
    schedule_backup();
    return added;
}

ModelVolume* ModelObject::add_volume_sharing_mesh(const ModelVolume& other, ModelVolumeType type) {
    checked_model_volume_type(int32_t(type), true);
    auto volume = std::unique_ptr<ModelVolume>(
        new ModelVolume(this, other.mesh_ptr(), ModelVolumeType::MODEL_PART));
    if (type != ModelVolumeType::INVALID && type != volume->type())
        volume->set_type(type);
    ModelVolume* added = append_volume(volume.release());
    schedule_backup();
    return added;
}

void ModelObject::delete_volume(size_t index) {
    if (index >= volumes.size())
        throw InvalidArgument("ModelObject::delete_volume: no volume " + std::to_string(index));
    delete volumes[index];
    volumes.erase(volumes.begin() + std::ptrdiff_t(index));
    if (volumes.size() == 1) {
        // The last volume's placement moves into the instances, so the object
        // prints where it did.
        ModelVolume* last = volumes.front();
        for (ModelInstance* instance : instances)
            instance->transformation.set_matrix(
                transform3d_multiply(instance->get_matrix(), last->get_matrix()));
        last->set_transformation(Transformation());
        last->assign_new_ids();
    }
    invalidate_bounding_box();
    schedule_backup();
}

void ModelObject::delete_last_instance() {
    if (instances.empty())
        throw InvalidArgument("ModelObject::delete_last_instance: the object has no instance");
    delete instances.back();
    instances.pop_back();
    invalidate_bounding_box();
}

void ModelObject::clear_instances() {
    for (ModelInstance* instance : instances)
        delete instance;
    instances.clear();
    invalidate_bounding_box();
}

void ModelObject::clear_volumes() {
    for (ModelVolume* volume : volumes)
        delete volume;
    volumes.clear();
    invalidate_bounding_box();
}

ModelObject* ModelObject::clone_for_cut() const {
    auto clone = std::make_unique<ModelObject>();
    clone->assign_copy(*this);
    clone->assign_new_ids();
    clone->m_model = m_model;
    clone->sla_support_points.clear();
    clone->sla_drain_holes.clear();
    clone->sla_points_status = 0;
    clone->clear_volumes();
    clone->input_file.clear();
    return clone.release();
}

const ModelInstance& ModelObject::instance_at(size_t index) const {
    if (index >= instances.size())
        throw InvalidArgument("ModelObject: no instance " + std::to_string(index));
    return *instances[index];
}

BoundingBox3d ModelObject::instance_bounding_box(size_t instance_index, bool without_offset) const {
    return instance_bounding_box(instance_at(instance_index), without_offset);
}

BoundingBox3d ModelObject::instance_bounding_box(const ModelInstance& instance,
                                                 bool without_offset) const {
    const Transform3d m =
        without_offset ? instance.transformation.matrix_without_offset() : instance.get_matrix();
    BoundingBox3d box;
    for (const ModelVolume* volume : volumes)
        if (volume->is_model_part())
            box.include(volume->mesh().transformed_bounds(m * volume->get_matrix()));
    return box;
}

double ModelObject::instance_min_z(size_t instance_index) const {
    const ModelInstance& instance = instance_at(instance_index);
    const Transform3d m = instance.transformation.matrix_without_offset();
    double lowest = std::numeric_limits<double>::max();
    bool any = false;
    for (ModelVolume* volume : volumes) {
        if (!volume->is_model_part())
            continue;
        // A hull not computed yet is computed now.
        if (!volume->get_convex_hull())
            volume->update_convex_hull();
        const TriangleMesh& hull = *volume->get_convex_hull();
        const IndexedMesh& its = hull.its.indices.empty() ? volume->mesh().its : hull.its;
        const Transform3d mv = m * volume->get_matrix();
        for (const Vec3i32& face : its.indices)
            for (const int32_t v : face) {
                lowest = std::min(lowest, (mv * its.vertices[size_t(v)].cast<double>()).z());
                any = true;
            }
    }
    return instance.get_matrix()(2, 3) + (any ? lowest : 0.);
}

const BoundingBox3d& ModelObject::instances_bounding_box() const {
    if (!m_instances_box_valid) {
        m_instances_box_valid = true;
        m_min_max_z_valid = true;
        m_instances_box = BoundingBox3d();
        for (size_t i = 0; i < instances.size(); ++i)
            m_instances_box.include(instance_bounding_box(i));
    }
    return m_instances_box;
}

const BoundingBox3d& ModelObject::raw_bounding_box() const {
    if (!m_raw_box_valid) {
        m_raw_box_valid = true;
        m_raw_box = BoundingBox3d();
        if (instances.empty())
            throw InvalidArgument("Can't call raw_bounding_box() with no instances");
        const Transform3d m0 = instances.front()->transformation.matrix_without_offset();
        for (const ModelVolume* volume : volumes)
            if (volume->is_model_part())
                m_raw_box.include(volume->mesh().transformed_bounds(m0 * volume->get_matrix()));
    }
    return m_raw_box;
}

void ModelObject::update_min_max_z() const {
    if (m_min_max_z_valid || instances.empty())
        return;
    m_min_max_z_valid = true;
    const Transform3d& t = instances.front()->get_matrix();
    double lowest = std::numeric_limits<double>::max();
    double highest = -std::numeric_limits<double>::max();
    for (const ModelVolume* volume : volumes) {
        if (!volume->is_model_part())
            continue;
        const Transform3d m = t * volume->get_matrix();
        for (const Vec3f& v : volume->mesh().its.vertices) {
            const double z = m(2, 0) * double(v.x()) + m(2, 1) * double(v.y()) +
                             m(2, 2) * double(v.z()) + m(2, 3);
            lowest = std::min(lowest, z);
            highest = std::max(highest, z);
        }
    }
    m_instances_box.min.z() = lowest;
    m_instances_box.max.z() = highest;
}

double ModelObject::max_z() const {
    update_min_max_z();
    return m_instances_box.max.z();
}

Polygon ModelObject::projected_convex_hull(const Transform3d& instance_matrix) const {
    Points collected;
    for (ModelVolume* volume : volumes) {
        if (!volume->is_model_part())
            continue;
        // A hull not computed yet is computed now.
        if (!volume->get_convex_hull())
            volume->update_convex_hull();
        const Transform3d m = transform3d_multiply(instance_matrix, volume->get_matrix());
        const bool moved =
            !(m.matrix().array() == volume->cached_trans_matrix().matrix().array()).all();
        if (moved || volume->convex_hull_2d().points.size() < 3) {
            if (volume->convex_hull_2d().points.size() < 3 ||
                transforms_differ_beyond_offset(m, volume->cached_trans_matrix()))
                volume->update_convex_hull_2d(m);
            else
                volume->move_2d_hull_to(m);
            volume->m_cached_trans_matrix = m;
        }
        collected.insert(collected.end(), volume->convex_hull_2d().points.begin(),
                         volume->convex_hull_2d().points.end());
    }
    return convex_hull_of_points(std::move(collected));
}

void ModelObject::drop_to_bed(bool sinking_allowed) {
    size_t parts = 0;
    for (const ModelVolume* volume : volumes)
        parts += volume->is_model_part() ? 1 : 0;
    // Without parts there is no height to rest on.
    if (parts == 0)
        return;
    update_min_max_z();
    const double min_z = m_instances_box.min.z();
    const double max_z = m_instances_box.max.z();
    double lift = 0.;
    if (!sinking_allowed)
        lift = -min_z;
    else if (parts == 1) {
        if (min_z >= -double(0.001f) || max_z < 0.)
            lift = -min_z;
    } else if (max_z < 0.05)
        lift = 0.05 - max_z;
    if (lift == 0.)
        return;
    for (ModelInstance* instance : instances)
        instance->transformation.set_offset(instance->get_offset() + Vec3d(0., 0., lift));
    invalidate_bounding_box();
}

} // namespace Plyvex

namespace Plyvex {

void LayerHeightProfile::set(std::vector<double> heights) {
    // operator== on doubles: a NaN never compares equal, so it always replaces.
    if (heights == values)
        return;
    values = std::move(heights);
    touch();
}

} // namespace Plyvex
