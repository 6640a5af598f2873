// Print-volume state of the model's placements against a build volume.

#include "engine/model/BuildVolume.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/utils/LogLine.hpp"

namespace Plyvex {

unsigned ModelObject::update_instances_print_volume_state(const BuildVolume& build_volume) {
    enum : unsigned { Inside = 1, Outside = 2 };
    unsigned printable = 0;
    for (ModelInstance* instance : instances) {
        unsigned flags = 0;
        for (ModelVolume* volume : volumes) {
            if (!volume->is_model_part())
                continue;
            if (!volume->get_convex_hull())
                volume->update_convex_hull();
            const BoundingBox3d box = volume->get_convex_hull()->bounds();
            const Vec3d size = box.max - box.min;
            if (size.x() == 0. || size.y() == 0. || size.z() == 0.) {
                LogLine() << "Plyvex::ModelObject::update_instances_print_volume_state"
                          << ", object " << name << "'s vol " << volume->name
                          << " is empty, skip it, box: {" << box.min.x() << ", " << box.min.y()
                          << ", " << box.min.z() << "} to {" << box.max.x() << ", " << box.max.y()
                          << ", " << box.max.z() << "}";
                continue;
            }
            const Transform3f matrix =
                (instance->get_matrix() * volume->get_matrix()).cast<float>();
            switch (build_volume.mesh_state(volume->mesh().its, matrix, true, true)) {
            case MeshPlacement::inside:
                flags |= Inside;
                break;
            case MeshPlacement::outside:
                flags |= Outside;
                break;
            case MeshPlacement::crossing:
                flags |= Inside | Outside;
                break;
            case MeshPlacement::below_bed:
                break;
            }
        }
        instance->print_volume_state =
            flags == (Inside | Outside) ? ModelInstancePrintVolumeState::PartlyOutside
            : flags == Inside           ? ModelInstancePrintVolumeState::Inside
                                        : ModelInstancePrintVolumeState::FullyOutside;
        if (instance->print_volume_state == ModelInstancePrintVolumeState::Inside)
            ++printable;
    }
    return printable;
}

unsigned Model::update_print_volume_state(const BuildVolume& build_volume) {
    unsigned printable = 0;
    for (ModelObject* object : objects)
        printable += object->update_instances_print_volume_state(build_volume);
    const BoundingBox3d& box = build_volume.volume_box;
    LogLine() << "Plyvex::Model::update_print_volume_state"
              << ", print_volume {" << box.min.x() << ", " << box.min.y() << ", " << box.min.z()
              << "} to {" << box.max.x() << ", " << box.max.y() << ", " << box.max.z() << "}, got "
              << printable << " printable istances";
    return printable;
}

} // namespace Plyvex
