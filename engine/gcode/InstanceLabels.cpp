#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/ObjectLabels.hpp"
#include "engine/gcode/ThumbnailBlocks.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

struct InstanceLabel {
    std::string name;
    InstanceNumbers numbers;
    uint64_t label_id = 0;
};

InstanceLabel instance_label(const Print& print, const PrintObject& object, size_t instance_index) {
    InstanceLabel label;
    label.numbers = instance_numbers(print, object, instance_index);
    if (instance_index < object.instances().size())
        if (const ModelInstance* mi = object.instances()[instance_index].model_instance) {
            label.label_id = instance_label_id(*mi);
            if (const ModelObject* model = mi->get_object())
                label.name = model->name;
        }
    return label;
}

// " id:<object index> copy <instance index>\n" after the object's name; the name is cleaned
// of control bytes so it cannot start a G-code line of its own.
std::string comment_tail(const InstanceLabel& label) {
    std::string name = label.name;
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    return name + " id:" + std::to_string(label.numbers.object_index) + " copy " +
           std::to_string(label.numbers.instance_index) + "\n";
}

bool m486_flavour(GCodeFlavor flavor) {
    return flavor == gcfMarlinLegacy || flavor == gcfRepRapFirmware || flavor == gcfMarlinFirmware;
}

bool exclude_object_flavour(GCodeFlavor flavor) {
    return flavor == gcfKlipper || flavor == gcfNorvantaOS;
}

} // namespace

std::string GCodeComposer::encode_label_ids(const std::vector<uint64_t>& ids) const {
    if (ids.empty())
        throw LogicError("Label object id error!");
    uint64_t mask = 0;
    for (uint64_t id : ids) {
        const auto it = std::lower_bound(label_ids.begin(), label_ids.end(), id);
        if (it == label_ids.end() || *it != id)
            throw LogicError("Unknown label object id!");
        mask |= uint64_t(1) << (size_t(it - label_ids.begin()) % 64);
    }
    uint8_t bytes[8];
    for (size_t i = 0; i < 8; ++i)
        bytes[i] = uint8_t(mask >> (8 * i));
    char text[12];
    return std::string(text, base64_encode(text, bytes, sizeof bytes));
}

void GCodeComposer::start_instance_label(const Print& print, const PrintObject& object,
                                         size_t instance_index, std::string& gcode) {
    const InstanceLabel label = instance_label(print, object, instance_index);
    if (print.config().gcode_label_objects.value)
        gcode += "; printing object " + comment_tail(label);
    if (!object_labels_enabled)
        return;
    const GCodeFlavor flavor = print.config().gcode_flavor.value;
    if (print.is_vendor_printer())
        writer.pending_start_label =
            "; start printing object, unique label id: " + std::to_string(label.label_id) +
            "\nM624 " + encode_label_ids({label.label_id}) + "\n";
    else if (exclude_object_flavour(flavor))
        writer.pending_start_label =
            "EXCLUDE_OBJECT_START NAME=" + label_object_name(print, object, instance_index) + "\n";
    else if (m486_flavour(flavor))
        writer.pending_start_label =
            "M486 S" + std::to_string(label.numbers.declaration_number) + "\n";
}

void GCodeComposer::stop_instance_label(const Print& print, const PrintObject& object,
                                        size_t instance_index, std::string& gcode) {
    const InstanceLabel label = instance_label(print, object, instance_index);
    if (print.config().gcode_label_objects.value)
        gcode += "; stop printing object " + comment_tail(label);
    // Nothing moved since the start label: neither label is written.
    if (!writer.pending_start_label.empty()) {
        writer.pending_start_label.clear();
        return;
    }
    if (!object_labels_enabled)
        return;
    const GCodeFlavor flavor = print.config().gcode_flavor.value;
    if (print.is_vendor_printer())
        writer.pending_end_label =
            "; stop printing object, unique label id: " + std::to_string(label.label_id) +
            "\nM625\n";
    else if (exclude_object_flavour(flavor))
        writer.pending_end_label =
            "EXCLUDE_OBJECT_END NAME=" + label_object_name(print, object, instance_index) + "\n";
    else if (m486_flavour(flavor))
        writer.pending_end_label = "M486 S-1\n";
}

} // namespace Plyvex
