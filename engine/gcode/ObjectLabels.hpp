#pragma once

// Names and outlines by which firmware that can skip a failed object knows each placed
// object.

#include "engine/geometry/Polygon.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Plyvex {

class ModelInstance;
class ModelObject;
class Print;
class PrintObject;

// How the object declarations number one placement: the object's position in the print,
// the instance's position in the object, and a running count over all instances.
struct InstanceNumbers {
    size_t object_index = 0;
    size_t instance_index = 0;
    size_t declaration_number = 0;
};
InstanceNumbers instance_numbers(const Print& print, const PrintObject& object,
                                 size_t instance_index);
// The id by which the vendor's printers know a placement: its loaded id when it keeps one,
// else its own.
uint64_t instance_label_id(const ModelInstance& instance);

// The model object the print object was made from, null when no instance names one.
const ModelObject* model_object_of(const PrintObject& object);
// Runs of blanks and punctuation become one "_", one leading and one trailing "_" go.
// Control bytes become "_" first, so a name can never start a new G-code line.
std::string clean_label_name(const std::string& name);
// "<object name>_id_<object index>_copy_<instance index>", cleaned.
std::string label_object_name(const Print& print, const PrintObject& object, size_t instance_index);
// "[[x,y],...,[x0,y0]]": the outline closed by its first point; scaled points are
// converted to mm relative to the plate, millimetre points are written as they are.
std::string label_polygon_text(const Polygon& outline, const Print& print, bool millimetres);

} // namespace Plyvex
