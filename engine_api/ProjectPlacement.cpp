#include "engine_api/ProjectPlacement.hpp"

#include "engine/config/BedShape.hpp"
#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/BoundingBox3.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"

namespace stratum {

void centre_model_on_bed(Plyvex::Model& model, const Plyvex::DynamicPrintConfig& config) {
    const Plyvex::Points bed = Plyvex::bed_shape_points(config);
    Plyvex::BoundingBox3d objects;
    for (const Plyvex::ModelObject* object : model.objects)
        if (!object->instances.empty() && !object->volumes.empty())
            objects.include(object->instances_bounding_box());
    if (bed.empty() || !objects.defined)
        return;
    const Plyvex::BoundingBox outline(bed);
    const double scale = 1e-6; // bed points are in scaled units
    const Plyvex::Vec3d step((double(outline.min.x) + double(outline.max.x)) / 2 * scale -
                                 (objects.min.x() + objects.max.x()) / 2,
                             (double(outline.min.y) + double(outline.max.y)) / 2 * scale -
                                 (objects.min.y() + objects.max.y()) / 2,
                             0);
    for (Plyvex::ModelObject* object : model.objects) {
        for (Plyvex::ModelInstance* instance : object->instances)
            instance->transformation.set_offset(instance->get_offset() + step);
        object->invalidate_bounding_box();
    }
}

} // namespace stratum
