#pragma once

// One placed copy of a print object on the plate.

#include "engine/geometry/BoundingBox3.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polygon.hpp"

#include <vector>

namespace Plyvex {

class ModelInstance;
class PrintObject;

struct PrintInstance {
    // Not owned; none until a print object adopts the instance.
    PrintObject* print_object = nullptr;
    // The model instance it was made from; not owned.
    ModelInstance* model_instance = nullptr;
    // XY placement, scaled.
    Point shift;

    // The shift less the plate origin of the object's print. Throws
    // RuntimeError for an instance that no print object of a print adopted.
    Point shift_relative_to_plate() const;
    // The model object's box at this instance, its translation kept; empty
    // for an instance of no model object.
    BoundingBox3d bounding_box() const;
    // The model object's outline under the instance's transform, reduced with
    // a tolerance of 0.1 units; empty for an instance of no model object.
    Polygon convex_hull_2d() const;
};

using PrintInstances = std::vector<PrintInstance>;

} // namespace Plyvex
