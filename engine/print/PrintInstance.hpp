#pragma once

// One placed copy of a print object on the plate.

#include "engine/geometry/Point.hpp"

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
};

using PrintInstances = std::vector<PrintInstance>;

} // namespace Plyvex
