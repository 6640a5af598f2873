/*
 * Tells firmware which placed object a stretch of G-code belongs to. object_definitions walks the
 * objects and their instances in order and writes a declaration for each in the dialect of the
 * G-code flavor, with the name from label_object_name and, where the dialect has one, the outline
 * from label_polygon_text. instance_numbers counts in the same order, so its declaration_number
 * matches the S number of the M486 declarations.
 */
#include "engine/gcode/ObjectLabels.hpp"

#include "engine/gcode/GCodeComposer.hpp"
#include "engine/geometry/BoundingBox3.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace Plyvex {

namespace {

constexpr std::string_view label_separators = " !@#$%^&*()=+[]{};:\",'";

// As "%g": six significant digits.
std::string g(double value) {
    return float_to_string_decimal_point(value, -1);
}

std::string point_text(double x, double y) {
    return "[" + g(x) + "," + g(y) + "]";
}

} // namespace

const ModelObject* model_object_of(const PrintObject& object) {
    for (const PrintInstance& instance : object.instances())
        if (instance.model_instance && instance.model_instance->get_object())
            return instance.model_instance->get_object();
    return nullptr;
}

// One pass, in which in_run marks that the last byte was a separator: " a, b" grows to "_a_b" and
// ends as "a_b". An underscore already in the name is no separator, so "a__b" stays as it is and
// "a _b" becomes "a__b".
std::string clean_label_name(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    bool in_run = false;
    for (char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Compared as unsigned, so the bytes of UTF-8 letters, which are negative where char is
        // signed, do not count as control bytes.
        if (byte < 0x20 || byte == 0x7F)
            c = '_';
        if (label_separators.find(c) != std::string_view::npos) {
            if (!in_run)
                out += '_';
            in_run = true;
            continue;
        }
        in_run = false;
        out += c;
    }
    if (!out.empty() && out.front() == '_')
        out.erase(0, 1);
    if (!out.empty() && out.back() == '_')
        out.pop_back();
    return out;
}

InstanceNumbers instance_numbers(const Print& print, const PrintObject& object,
                                 size_t instance_index) {
    InstanceNumbers numbers;
    numbers.instance_index = instance_index;
    // With objects of 2 and 3 instances ahead of it, instance 1 of the third object gets
    // object_index 2 and declaration_number 2 + 3 + 1 = 6.
    for (const PrintObject* o : print.objects()) {
        if (o == &object)
            break;
        ++numbers.object_index;
        numbers.declaration_number += o->instances().size();
    }
    numbers.declaration_number += instance_index;
    return numbers;
}

// A loaded id of 0 counts as none, even when the flag asks for it.
uint64_t instance_label_id(const ModelInstance& instance) {
    return instance.use_loaded_id_for_label && instance.loaded_id != 0 ? instance.loaded_id
                                                                       : instance.id();
}

std::string label_object_name(const Print& print, const PrintObject& object,
                              size_t instance_index) {
    const size_t object_index = instance_numbers(print, object, instance_index).object_index;
    const ModelObject* model = model_object_of(object);
    // The inner pass trims the name before the suffix is joined: "Cube " would otherwise give
    // "Cube__id_0_copy_0". The outer pass drops the underscore that an empty name leaves in front,
    // giving "id_0_copy_0".
    return clean_label_name(clean_label_name(model ? model->name : std::string()) + "_id_" +
                            std::to_string(object_index) + "_copy_" +
                            std::to_string(instance_index));
}

std::string label_polygon_text(const Polygon& outline, const Print& print, bool millimetres) {
    if (outline.points.empty())
        return "[]";
    const Vec3d& origin = print.plate_origin();
    // Scaled points are in millionths of a millimetre: x = 125000000 on a plate whose origin is at
    // 100 is written as 25.
    const auto text = [&](const Point& p) {
        return millimetres
                   ? point_text(double(p.x), double(p.y))
                   : point_text(double(p.x) * 1e-6 - origin.x(), double(p.y) * 1e-6 - origin.y());
    };
    std::string out = "[";
    for (const Point& p : outline.points)
        out += text(p) + ",";
    return out + text(outline.points.front()) + "]";
}

std::string GCodeComposer::object_definitions(const Print& print) const {
    const PrintConfig& pc = print.config();
    const GCodeFlavor flavor = pc.gcode_flavor.value;
    // The comparison relies on the order of the enumerators: a flavor with a higher value than
    // gcfMarlinFirmware gets no declarations unless it is gcfNorvantaOS.
    if ((print.is_vendor_printer() && pc.printer_model.value.find("Mirel") != std::string::npos) ||
        (flavor > gcfMarlinFirmware && flavor != gcfNorvantaOS))
        return std::string();
    const int32_t calibration = int32_t(print.calib_params().mode);
    if (calibration == 1 || calibration == 2) {
        double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
        const std::vector<Vec2d>& bed = pc.printable_area.values;
        for (size_t i = 0; i < bed.size(); ++i) {
            min_x = i ? std::min(min_x, bed[i].x()) : bed[i].x();
            min_y = i ? std::min(min_y, bed[i].y()) : bed[i].y();
            max_x = i ? std::max(max_x, bed[i].x()) : bed[i].x();
            max_y = i ? std::max(max_y, bed[i].y()) : bed[i].y();
        }
        const auto r = [](double v) { return int32_t(std::round(v)); };
        // The bed's bounds drawn in by 25 on each side, in whole millimetres: a bed from 0 to 200
        // gives corners at 25 and 175. These points are not scaled, hence the true passed to
        // label_polygon_text.
        Polygon outline({Point(r(min_x + 25), r(min_y + 25)), Point(r(max_x - 25), r(min_y + 25)),
                         Point(r(max_x - 25), r(max_y - 25)), Point(r(min_x + 25), r(max_y - 25))});
        return "EXCLUDE_OBJECT_DEFINE NAME=Tarn-PA-Calibration-Test CENTER=0,0 POLYGON=" +
               label_polygon_text(outline, print, true) + "\n";
    }
    std::string out;
    size_t declaration = 0;
    for (const PrintObject* object : print.objects()) {
        for (size_t i = 0; i < object->instances().size(); ++i, ++declaration) {
            const std::string name = label_object_name(print, *object, i);
            const std::string number = std::to_string(declaration);
            if (flavor == gcfMarlinLegacy || flavor == gcfMarlinFirmware) {
                // S-1 closes the declaration, so that what follows belongs to no object yet.
                out += "M486 S" + number + "\nM486 A" + name + "\nM486 S-1\n";
            } else if (flavor == gcfRepRapFirmware) {
                out += "M486 S" + number + " A\"" + name + "\"\nM486 S-1\n";
            } else {
                const PrintInstance& instance = object->instances()[i];
                Vec2d centre = Vec2d::Zero();
                const Polygon outline = instance.convex_hull_2d();
                // The midpoint is taken relative to the plate, as the outline is; without a model
                // object the centre stays at 0,0.
                if (instance.model_instance && instance.model_instance->get_object())
                    centre = instance.bounding_box().midpoint().head<2>() -
                             print.plate_origin().head<2>();
                out += "EXCLUDE_OBJECT_DEFINE NAME=" + name + " CENTER=" + g(centre.x()) + "," +
                       g(centre.y()) + " POLYGON=" + label_polygon_text(outline, print, false) +
                       "\n";
            }
        }
    }
    return out;
}

} // namespace Plyvex
