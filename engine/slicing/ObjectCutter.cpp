/*
 * Cuts a private copy of a model object with a plane and leaves the resulting objects in the
 * cutter's own model. Each volume is moved to a frame where the plane is z = 0, split or sorted by
 * side there, and added to the upper or lower clone. Instance rotation and scale are baked into
 * solids and modifiers, after which the instances are reset to match. Clones stay outside the
 * working model until the end: unwanted ones are handed to it by discard, and finalize clears it
 * before listing the results, so every path out of a started cut has to end in finalize.
 */
#include "engine/slicing/ObjectCutter.hpp"

#include "engine/model/MeshCylinder.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/slicing/MeshCut.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/LogLine.hpp"

#include <algorithm>
#include <numbers>

namespace Plyvex {

// A null object is accepted here and leaves the model empty; cut_with_plane then throws, unless
// neither side is to be kept.
ObjectCutter::ObjectCutter(const ModelObject* object, int32_t instance,
                           const Transform3d& cut_matrix, uint32_t flags)
    : m_instance(instance), m_cut_matrix(cut_matrix), m_flags(flags) {
    constexpr uint32_t defined = KeepUpper | KeepLower | KeepAsParts | FlipUpper | FlipLower |
                                 PlaceUpperOnCut | PlaceLowerOnCut | MakeDowels;
    // The eight defined flags add up to 255, so a value of 256 or more is refused, with the
    // offending bits named in the message.
    if ((flags & ~defined) != 0)
        throw InvalidArgument("ObjectCutter: undefined cut flags " +
                              std::to_string(flags & ~defined) + " in " + std::to_string(flags) +
                              " (the defined flags are " + std::to_string(defined) + ")");
    if (object != nullptr)
        m_model.add_object_copy(*object);
}

// Acts only on a processed connector, so callers must mark the volume, or copy cut_info from a
// marked one, before calling. Each call adds the tolerance to the current scale and offset, so a
// second call on the same volume would enlarge it again.
void apply_connector_tolerance(ModelVolume& volume) {
    const CutInfo& info = volume.cut_info;
    if (!info.is_processed)
        return;
    Transformation t = volume.get_transformation();
    t.set_scaling_factor(t.get_scaling_factor() + Vec3d(info.radius_tolerance,
                                                        info.radius_tolerance,
                                                        info.height_tolerance));
    // The connector's own z axis after rotation. The move has to follow it, since a connector on a
    // tilted plane does not point along global z.
    Vec3d axis = t.rotation_matrix().linear() * Vec3d::UnitZ();
    if (axis.norm() != 0.)
        axis.normalize();
    // Half the added height goes into the offset. For a height tolerance of 0.2 a dowel moves 0.1
    // along its axis, a peg or latch 0.05.
    double shift = 0.5 * double(info.height_tolerance);
    if (info.connector_type == int32_t(ConnectorType::Peg) ||
        info.connector_type == int32_t(ConnectorType::Latch))
        shift -= 0.05;
    t.set_offset(t.get_offset() + axis * shift);
    volume.set_transformation(t);
}

const ModelObjectPtrs& ObjectCutter::cut_with_plane() {
    if (!has(KeepUpper) && !has(KeepLower)) {
        m_model.clear_objects();
        return m_model.objects;
    }
    if (m_model.objects.empty())
        throw InvalidArgument("ObjectCutter: no object to cut");
    ModelObject* source = m_model.objects.front();
    if (m_instance < 0 || size_t(m_instance) >= source->instances.size())
        throw InvalidArgument("ObjectCutter: the object has no instance " +
                              std::to_string(m_instance));
    // Checked before any clone is made, so a refused combination leaves nothing behind to clean
    // up.
    if (has(KeepAsParts)) {
        // Both pieces go to the upper object; a connector would need a lower one.
        const bool connectors =
            std::any_of(source->volumes.begin(), source->volumes.end(), [](const ModelVolume* v) {
                return !v->is_model_part() && !v->cut_info.is_processed;
            });
        if (!has(KeepUpper) || (has(KeepLower) && connectors))
            throw InvalidArgument("ObjectCutter: keeping the pieces as parts needs the upper "
                                  "side and no connectors to cut");
    }
    LogLine() << "ModelObject::cut - start";

    m_upper = has(KeepUpper) ? source->clone_for_cut() : nullptr;
    m_lower = has(KeepLower) && !has(KeepAsParts) ? source->clone_for_cut() : nullptr;
    m_dowels.clear();
    // The instance's offset is left out here, as the instances keep their own offsets after the
    // cut.
    m_instance_matrix =
        source->instances[size_t(m_instance)]->transformation.matrix_without_offset();
    // Takes the plane to z = 0 with its normal along +Z: first the translation is undone, then the
    // rotation. For an unrotated plane at height 10, a point at 12 lands at 2, on the upper side.
    m_inverse_cut = Transformation(m_cut_matrix).rotation_matrix().inverse() *
                    offset_transform(-m_cut_matrix.translation());

    // The volumes visited belong to the cutter's copy, so dropping their painting and changing
    // their matrices below does not reach the caller's object.
    for (ModelVolume* volume : source->volumes) {
        volume->reset_painting();
        if (!volume->is_model_part()) {
            // For anything that is not a model part, is_processed alone decides: set, the volume
            // is sorted by side as a modifier; unset, it is cut as a connector.
            if (volume->cut_info.is_processed)
                cut_modifier_volume(*volume);
            else
                cut_connector_volume(*volume);
        } else if (!volume->mesh().empty()) {
            cut_solid_volume(*volume);
        }
    }

    if (has(KeepAsParts) && m_upper->volumes.empty()) {
        for (ModelObject* dowel : m_dowels)
            discard(dowel);
        finalize({m_upper});
        return m_model.objects;
    }
    ModelObjectPtrs result;
    if (has(KeepAsParts)) {
        reset_instance_placement(*m_upper, m_cut_matrix, false, false);
        result.push_back(m_upper);
        for (ModelObject* dowel : m_dowels)
            discard(dowel);
    } else {
        // Placement comes first, because the modifier test compares boxes under the reset
        // instances. An object discarded by post_process can still be passed on here: discard only
        // parks it, and it lives until finalize.
        post_process(result);
        drop_modifiers_outside(m_upper);
        drop_modifiers_outside(m_lower);
        for (ModelObject* dowel : m_dowels) {
            if (!has(MakeDowels)) {
                discard(dowel);
                continue;
            }
            reset_instance_placement(*dowel, Transform3d::Identity(), false, false);
            // front() has something to return, as cut_connector_volume adds the part right after
            // cloning the dowel's object.
            dowel->name += "-Dowel-" + dowel->volumes.front()->name;
            result.push_back(dowel);
        }
    }
    LogLine() << "ModelObject::cut - end";
    finalize(result);
    return m_model.objects;
}

void ObjectCutter::cut_modifier_volume(ModelVolume& volume) {
    const Transform3d placed = m_instance_matrix * volume.get_matrix();
    // The instance's rotation and scale move into the volume, since reset_instance_placement later
    // takes them off the instance.
    volume.set_transformation_matrix(placed);
    if (has(KeepAsParts)) {
        m_upper->add_volume_copy(volume);
        return;
    }
    // The bounds are taken in the frame where the plane is z = 0, so the signs of z tell the side.
    // A box from -1 to 2 goes to both objects, one from 1 to 3 to the upper only. A box merely
    // touching the plane counts as crossed.
    const BoundingBox3d box = volume.mesh().transformed_bounds(m_inverse_cut * placed);
    const bool crossed = box.min.z() <= 0. && box.max.z() >= 0.;
    if (has(KeepUpper) && (box.min.z() >= 0. || crossed))
        m_upper->add_volume_copy(volume);
    if (has(KeepLower) && (box.max.z() <= 0. || crossed))
        m_lower->add_volume_copy(volume);
}

void ObjectCutter::cut_connector_volume(ModelVolume& volume) {
    // Set before any copy is made: the copies inherit it, and without it apply_connector_tolerance
    // would return at once.
    volume.cut_info.is_processed = true;
    // Unlike solids and modifiers, a connector is not multiplied by the instance matrix; its own
    // matrix is used as its place relative to the cut.
    const Transform3d own = volume.get_matrix();
    if (volume.cut_info.connector_type == int32_t(ConnectorType::Dowel)) {
        if (has(MakeDowels)) {
            // The separate dowel is copied before the tolerance is applied, so it keeps its
            // nominal size while the volumes cut below are enlarged. Its rotation and z offset are
            // cleared to stand it upright.
            ModelObject* dowel = volume.get_object()->clone_for_cut();
            m_dowels.push_back(dowel);
            ModelVolume* part = dowel->add_volume_copy(volume, ModelVolumeType::MODEL_PART);
            Transformation upright = part->get_transformation();
            upright.set_rotation(Vec3d::Zero());
            Vec3d offset = upright.get_offset();
            offset.z() = 0.;
            upright.set_offset(offset);
            part->set_transformation(upright);
        }
        apply_connector_tolerance(volume);
        Pieces pieces = cut_volume_mesh(volume, Transform3d::Identity());
        // Still in the cut frame, where the plane is z = 0. Each half is pushed 0.05 across the
        // plane, so its end does not coincide with the cut face.
        pieces.upper.translate(0.f, 0.f, -0.05f);
        pieces.lower.translate(0.f, 0.f, 0.05f);
        add_cut_piece(pieces.upper, m_upper, volume, "_A", volume.type());
        add_cut_piece(pieces.lower, m_lower, volume, "_B", volume.type());
        return;
    }
    if (has(KeepUpper)) {
        ModelVolume* added = nullptr;
        if (volume.cut_info.connector_type == int32_t(ConnectorType::Latch)) {
            // The upper side of a latch gets a new cylinder in place of the connector's own mesh.
            // A fresh volume starts without the connector's data, so the name and cut_info are
            // copied over; the tolerance step below reads the latter.
            added = m_upper->add_volume(
                TriangleMesh(indexed_mesh_cylinder(1., 1., std::numbers::pi / 180.)));
            added->set_transformation(volume.get_transformation());
            added->set_type(ModelVolumeType::NEGATIVE_VOLUME);
            added->cut_info = volume.cut_info;
            added->name = volume.name;
        } else {
            added = m_upper->add_volume_copy(volume);
        }
        // The matrix has to be set before the tolerance, which builds on the current scale and
        // offset; the other way round it would be overwritten.
        added->set_transformation_matrix(own);
        apply_connector_tolerance(*added);
    }
    if (has(KeepLower)) {
        // The lower object receives the connector as solid material at nominal size. The tolerance
        // went to the upper volume alone, which gives the two their play.
        ModelVolume* solid = m_lower->add_volume_copy(volume);
        solid->set_transformation_matrix(own);
        solid->set_type(ModelVolumeType::MODEL_PART);
    }
}

void ObjectCutter::cut_solid_volume(ModelVolume& volume) {
    const Pieces pieces = cut_volume_mesh(volume, m_instance_matrix);
    if (has(KeepAsParts)) {
        add_cut_piece(pieces.upper, m_upper, volume, "_A", ModelVolumeType::MODEL_PART);
        if (!pieces.lower.empty()) {
            add_cut_piece(pieces.lower, m_upper, volume, "_B", ModelVolumeType::MODEL_PART);
            // back() is the piece just added: the lower mesh is not empty, so add_cut_piece did
            // not skip it.
            m_upper->volumes.back()->cut_info.from_upper = false;
        }
        return;
    }
    if (has(KeepUpper))
        add_cut_piece(pieces.upper, m_upper, volume, "", ModelVolumeType::MODEL_PART);
    if (has(KeepLower) && !pieces.lower.empty())
        add_cut_piece(pieces.lower, m_lower, volume, "", ModelVolumeType::MODEL_PART);
}

// Works on a copy of the mesh and returns the pieces still in the cut frame; add_cut_piece brings
// them back. A side that is not kept stays an empty mesh, which add_cut_piece ignores.
ObjectCutter::Pieces ObjectCutter::cut_volume_mesh(const ModelVolume& volume,
                                                   const Transform3d& instance_matrix) const {
    TriangleMesh mesh = volume.mesh();
    // Read from right to left: volume to object, object through the instance, then into the frame
    // of the cut plane.
    mesh.transform(m_inverse_cut * instance_matrix * volume.get_matrix(), true);
    IndexedMesh upper;
    IndexedMesh lower;
    cut_mesh(mesh.its, 0.f, &upper, &lower, true);
    Pieces pieces;
    if (has(KeepUpper))
        pieces.upper = TriangleMesh(std::move(upper));
    if (has(KeepLower))
        pieces.lower = TriangleMesh(std::move(lower));
    return pieces;
}

void ObjectCutter::add_cut_piece(const TriangleMesh& mesh, ModelObject* object,
                                 const ModelVolume& source, const char* suffix,
                                 ModelVolumeType type) const {
    // Callers may thus pass the object of a side that is not kept, or the empty half of a volume
    // lying wholly on the other side.
    if (object == nullptr || mesh.empty())
        return;
    TriangleMesh placed = mesh;
    // Back from the cut frame. The placement is now in the vertices themselves, so the source
    // volume's matrix is not copied.
    placed.transform(m_cut_matrix, false);
    ModelVolume* volume = object->add_volume_from_mesh(placed);
    volume->set_type(type);
    volume->name = source.name + suffix;
    // Settings only, when they differ; the new volume keeps its settings id.
    static_cast<ModelConfig&>(volume->config).assign(source.config);
    if (const ModelMaterial* material = source.material(); material != nullptr)
        volume->set_material(source.material_id(), *material);
    else
        volume->set_material_id(source.material_id());
    volume->cut_info = source.cut_info;
}

void ObjectCutter::post_process(ModelObjectPtrs& result) {
    const auto handle = [&](ModelObject* object, bool keep, bool place, bool flip) {
        if (object == nullptr)
            return;
        if (keep && !object->volumes.empty()) {
            reset_instance_placement(*object, m_cut_matrix, place, flip);
            result.push_back(object);
        } else {
            discard(object);
        }
    };
    handle(m_upper, has(KeepUpper), has(PlaceUpperOnCut), has(FlipUpper));
    // The lower piece hangs below the plane, so setting it on its cut face also needs the half
    // turn; the upper piece already has its cut face beneath it.
    handle(m_lower, has(KeepLower), has(PlaceLowerOnCut), has(FlipLower) || has(PlaceLowerOnCut));
}

namespace {

// Strict on every axis: boxes that only share a face, such as 0 to 1 and 1 to 2, do not overlap.
bool boxes_overlap(const BoundingBox3d& a, const BoundingBox3d& b) {
    return (a.max.array() > b.min.array()).all() && (b.max.array() > a.min.array()).all();
}

} // namespace

void ObjectCutter::drop_modifiers_outside(ModelObject* object) const {
    if (object == nullptr)
        return;
    const BoundingBox3d instance_box = object->instance_bounding_box(size_t(m_instance));
    const Transform3d& instance = object->instances[size_t(m_instance)]->get_matrix();
    // Runs from the back so that deleting volume i does not shift the ones still to be visited.
    for (size_t i = object->volumes.size(); i-- > 0;) {
        const ModelVolume* volume = object->volumes[i];
        if (volume->is_model_part() ||
            (volume->cut_info.is_connector && volume->cut_info.is_processed))
            continue;
        if (!boxes_overlap(volume->mesh().transformed_bounds(instance * volume->get_matrix()),
                           instance_box))
            object->delete_volume(i);
    }
}

void ObjectCutter::reset_instance_placement(ModelObject& object, const Transform3d& matrix,
                                            bool place, bool flip) const {
    for (size_t i = 0; i < object.instances.size(); ++i) {
        ModelInstance& instance = *object.instances[i];
        // Read before the matrix is replaced below; the instances that were not cut need their
        // turn about z later.
        const double z0 = instance.transformation.get_rotation().z();
        Transform3d upright = instance.transformation.matrix_without_scaling();
        if (instance.get_matrix().linear().determinant() < 0.)
            upright = upright * scaling_transform(Vec3d(-1., 1., 1.));
        instance.transformation.set_matrix(upright);
        const bool other = i != size_t(m_instance);
        // The cut instance ends with no rotation of its own, because that rotation is already in
        // the volumes. The others keep their turn about z.
        Vec3d rotation = Vec3d::Zero();
        if (!flip && !place) {
            if (other)
                rotation.z() = z0;
        } else {
            // The rightmost factor acts first: the plane's rotation is undone so that its normal
            // points up, then the half turn about x flips the object, and last comes the z turn of
            // an instance that was not cut.
            Transform3d turn = Transform3d::Identity();
            if (flip)
                turn = rotation_from_euler(Vec3d(std::numbers::pi, 0., 0.));
            if (place)
                turn = turn * Transformation(matrix).rotation_matrix().inverse();
            if (other)
                turn = rotation_from_euler(Vec3d(0., 0., z0)) * turn;
            rotation = Transformation(turn).get_rotation();
        }
        instance.transformation.set_rotation(rotation);
    }
    // drop_modifiers_outside reads the instance box after this, and it must reflect the new
    // rotations.
    object.invalidate_bounding_box();
}

void ObjectCutter::discard(ModelObject* object) {
    m_model.objects.push_back(object);
}

void ObjectCutter::finalize(const ModelObjectPtrs& result) {
    // Deletes the source copy and everything discarded. No result may be in the model's list at
    // this point, or it would be deleted too.
    m_model.clear_objects();
    m_model.objects = result;
}

} // namespace Plyvex
