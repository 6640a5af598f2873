/*
 * Answers placement questions for one instance through the objects it points to. An instance
 * without a model object yields empty geometry, while one without a print has no plate to refer to
 * and throws.
 */
#include "engine/print/PrintInstance.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/Exception.hpp"

namespace Plyvex {

Point PrintInstance::shift_relative_to_plate() const {
    const Print* print = print_object ? print_object->print() : nullptr;
    if (!print)
        throw RuntimeError("PrintInstance::shift_relative_to_plate: the instance is on no plate");
    // The shift is already in scaled units, so the origin must be scaled and rounded per axis
    // before the subtraction.
    const Vec3d& origin = print->plate_origin();
    // A division, not a multiplication by 1e6: the two round differently.
    return shift - Point(round_toward_zero(origin.x() / mm_per_unit),
                         round_toward_zero(origin.y() / mm_per_unit));
}

BoundingBox3d PrintInstance::bounding_box() const {
    if (!model_instance || !model_instance->get_object())
        return BoundingBox3d();
    return model_instance->get_object()->instance_bounding_box(*model_instance);
}

Polygon PrintInstance::convex_hull_2d() const {
    if (!model_instance || !model_instance->get_object())
        return Polygon();
    // The hull is built under the instance's matrix, and only this local polygon is simplified.
    Polygon hull =
        model_instance->get_object()->projected_convex_hull(model_instance->get_matrix());
    hull.reduce_points(0.1);
    return hull;
}

} // namespace Plyvex
