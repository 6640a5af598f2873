/*
 * Measures an object's front layer in a single pass: the model name first, then height, island
 * boxes and net area, and last the choice between the computed box and the one stored with the
 * brim.
 */
#include "engine/print/FirstLayerBounds.hpp"

#include "engine/geometry/Rounding.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/Brim.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"

namespace Plyvex {

BoundingBox first_layer_bounds(const PrintObject& object, float& area, float& layer_height,
                               std::string& name) {
    BoundingBox box;
    name.clear();
    // Takes the first instance that leads to a model object; if none does, the name stays empty.
    for (const PrintInstance& instance : object.instances())
        if (instance.model_instance && instance.model_instance->get_object()) {
            name = instance.model_instance->get_object()->name;
            break;
        }
    // Leaves before `area` is touched. Since the area is added to, not set, the caller has to
    // initialise it.
    if (object.layers().empty())
        return box;
    const Layer& first = *object.layers().front();
    layer_height = float(first.height);
    const Point shift = object.instances().empty() ? Point(0, 0) : object.instances().front().shift;
    const Vec3d origin = object.print() ? object.print()->plate_origin() : Vec3d::Zero();
    // The origin truncated to whole units, as every plate-relative placement.
    const Point d = shift - Point(round_toward_zero(origin.x() / mm_per_unit),
                                  round_toward_zero(origin.y() / mm_per_unit));
    // Undefined boxes are skipped so that their coordinates cannot stretch the result.
    for (const BoundingBox& island : first.sliced_bboxes)
        if (island.defined)
            box.include(BoundingBox(island.min + d, island.max + d));
    // Summed before the brim case returns, so the area covers the islands without the brim even
    // when the returned box includes it.
    for (const ExPolygon& island : first.sliced_polygons)
        area += float(island.net_area());
    // Brim generation stored the box with the brim around every instance.
    if (object_has_brim(object))
        return object.first_layer_bbox();
    return box;
}

} // namespace Plyvex
