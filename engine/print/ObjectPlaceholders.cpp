/*
 * Walks the model once, counting printable instances and collecting one scale text per object that
 * has any, then writes the results into the config as template variables. The first usable name
 * met on that walk is cut down to a bare file name at the end.
 */
#include "engine/print/ObjectPlaceholders.hpp"
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/PrintBase.hpp"

#include <charconv>
#include <filesystem>
#include <memory>

namespace Plyvex {

namespace {

bool printable(const ModelObject& object, const ModelInstance& instance) {
    return instance.printable && object.printable &&
           instance.print_volume_state == ModelInstancePrintVolumeState::Inside;
}

// A scaling factor in percent with 17 significant digits in the shortest form, so an exact
// 100 % reads "100" and an inexact factor keeps its digits.
std::string percent_text(double factor) {
    char text[64];
    // to_chars writes no terminating zero, so the text is cut at the returned end pointer; a
    // factor of 0.5 gives "50".
    const auto result =
        std::to_chars(text, text + sizeof text, factor * 100, std::chars_format::general, 17);
    return std::string(text, result.ptr);
}

} // namespace

void set_object_placeholders(const PrintBase& print, DynamicConfig& config,
                             const std::string& extension) {
    int32_t objects = 0;
    int32_t instances = 0;
    std::vector<std::string> scales;
    std::string input_name;
    for (const ModelObject* object : print.model().objects) {
        const ModelInstance* last = nullptr;
        for (const ModelInstance* instance : object->instances)
            if (printable(*object, *instance)) {
                ++instances;
                last = instance;
            }
        if (!last)
            continue;
        ++objects;
        // One text stands for the whole object, taken from its last printable instance; differing
        // scales of earlier instances do not show.
        const Vec3d factor = last->transformation.get_scaling_factor();
        scales.push_back("x:" + percent_text(factor.x()) + "% y:" + percent_text(factor.y()) +
                         "% z:" + percent_text(factor.z()) + "%");
        if (input_name.empty())
            input_name = object->name.empty() ? object->input_file : object->name;
    }
    config.put_owned_option("num_objects", std::make_unique<ConfigOptionInt>(objects));
    config.put_owned_option("num_instances", std::make_unique<ConfigOptionInt>(instances));
    config.put_owned_option("scale", std::make_unique<ConfigOptionStrings>(std::move(scales)));
    // With no name found, the two file name variables are left as the config already had them.
    if (input_name.empty())
        return;
    // The last path component before its last dot, whichever separator the host used.
    std::string base = input_name.substr(input_name.find_last_of("/\\") + 1);
    // A name without a separator is kept whole, because npos + 1 wraps to 0. "parts/arm.v2.stl"
    // becomes "arm.v2", and ".stl" becomes empty.
    if (const size_t dot = base.rfind('.'); dot != std::string::npos)
        base.erase(dot);
    config.put_owned_option("input_filename",
                            std::make_unique<ConfigOptionString>(base + extension));
    config.put_owned_option("input_filename_base", std::make_unique<ConfigOptionString>(base));
}

} // namespace Plyvex
