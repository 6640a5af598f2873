/*
 * Pairs each object's layers with its support layers by height, merges the pairs of all objects
 * into print heights and picks the instances to write at one height. The merge first lists every
 * object, gathering the slicing errors so they can be thrown together, then sorts all entries by
 * height and sweeps them into groups. Each group has one slot per object, at the object's position
 * in the print, and that position is what later ties a slot to its toolpath record. An object
 * whose lowest entry prints nothing is an error, while a gap further up only gives a warning.
 */
#include "engine/gcode/LayersToPrint.hpp"

#include "engine/gcode/ObjectLabels.hpp"
#include "engine/gcode/ToolpathGroups.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/utils/FixedPointText.hpp"
#include "engine/utils/TranslateFormat.hpp"
#include "engine/utils/TranslateText.hpp"

#include <boost/format.hpp>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace Plyvex {

namespace {

// In millimetres, and used both for pairing within an object and for merging across objects.
constexpr double same_height = 0.0001;
// Caps the lines of one warning: of eight gaps, the lowest five are listed, as the gaps are
// gathered bottom up.
constexpr size_t reported_gaps = 5;

// Puts all gaps of one object into a single text, so the object gives one warning. An object
// without a print builds the text but reports nothing, and the status update is sent only when
// recording the warning says that something changed.
void warn_about_gaps(const PrintObject& object,
                     const std::vector<std::pair<double, double>>& gaps) {
    std::string text;
    for (size_t i = 0; i < std::min(gaps.size(), reported_gaps); ++i)
        text += (boost::format(translate_text(
                     "Object can't be printed for empty layer between %1% and %2%.")) %
                 gaps[i].first % gaps[i].second)
                    .str() +
                "\n";
    const ModelObject* model = model_object_of(object);
    text += (boost::format(translate_text("Object: %1%")) % (model ? model->name : std::string()))
                .str() +
            "\n" +
            translate_text("Maybe parts of the object at these height are too thin, or the "
                           "object has faulty mesh");
    Print* print = object.print();
    if (!print)
        return;
    const auto [step, changed] = print->record_warning(1, text, 3);
    if (changed)
        print->status_update_warnings(step, 1, text, nullptr, 0);
}

// Why the object's first layer prints nothing and what to do. A model a few
// millimetres across was most likely drawn in other units.
std::string empty_first_layer_message(const PrintObject& object) {
    // Sizes are held in units of 1e-6 mm, so 2500000 is 2.5 mm.
    const Point3& size = object.size();
    const double x = size.x * 1e-6, y = size.y * 1e-6, z = size.z * 1e-6;
    const double largest = std::max({x, y, z});
    // Only a largest side above 0 and below 10 mm gets the message about units; a size of zero or
    // a side of exactly 10 gets the general one.
    if (!(largest > 0) || largest >= 10)
        return translate_text("One object has empty initial layer and can't be printed. Please "
                              "Cut the bottom or enable supports.");
    const std::string name = object.model_object() && !object.model_object()->name.empty()
                                 ? " \"" + object.model_object()->name + "\""
                                 : std::string();
    const auto mm = [](double value) { return fixed_decimal_text(value, 2); };
    return translate_format("The object%1% is only %2% x %3% x %4% mm: its first layer prints "
                            "nothing. A model this small may have been drawn in metres or "
                            "inches; scale it up (by 1000 or 25.4).",
                            {name, mm(x), mm(y), mm(z)});
}

} // namespace

// Layers at 0.2 and 0.20008 give 0.20004; an empty slot gives 0.
double ObjectLayerRef::print_z() const {
    if (object_layer && support_layer)
        return 0.5 * (object_layer->print_z + support_layer->print_z);
    if (object_layer)
        return object_layer->print_z;
    return support_layer ? support_layer->print_z : 0;
}

// Null for an empty slot, so callers that dereference the result need an entry with at least one
// layer.
const Layer* ObjectLayerRef::layer() const {
    return object_layer ? object_layer : support_layer;
}

// Walks both lists side by side: each pass takes the next layer of each, keeps the lower and hands
// the higher back unless the two are within the tolerance. This relies on both lists rising in
// print_z.
std::vector<ObjectLayerRef> list_object_layers(const PrintObject& object) {
    const LayerPtrs& layers = object.layers();
    const SupportLayerPtrs& supports = object.support_layers();
    const PrintObjectConfig& config = object.config();
    std::vector<ObjectLayerRef> list;
    list.reserve(layers.size() + supports.size());
    // An index, not a pointer: the list grows while it is remembered.
    std::optional<size_t> last_extruding;
    std::vector<std::pair<double, double>> gaps;
    size_t next_layer = 0, next_support = 0;
    while (next_layer < layers.size() || next_support < supports.size()) {
        ObjectLayerRef entry;
        entry.object = &object;
        double z = std::numeric_limits<double>::max();
        if (next_layer < layers.size()) {
            entry.object_layer = layers[next_layer++];
            z = std::min(z, entry.object_layer->print_z);
        }
        if (next_support < supports.size()) {
            entry.support_layer = supports[next_support++];
            z = std::min(z, entry.support_layer->print_z);
        }
        // The higher of the two waits for the next pass.
        if (entry.object_layer && entry.object_layer->print_z > z + same_height) {
            // With an object layer at 0.4 and support at 0.3, z is 0.3, so the object layer goes
            // back and the entry holds support alone. At most one of the two is handed back,
            // because z is the height of the lower one; each pass therefore moves on and the loop
            // ends.
            entry.object_layer = nullptr;
            --next_layer;
        }
        if (entry.support_layer && entry.support_layer->print_z > z + same_height) {
            entry.support_layer = nullptr;
            --next_support;
        }
        // Pushed before the checks, so a size of 1 below means the lowest entry.
        list.push_back(entry);
        const bool object_extrudes = entry.object_layer && entry.object_layer->has_extrusions();
        const bool extruding =
            object_extrudes || (entry.support_layer && entry.support_layer->has_extrusions());
        if (list.size() == 1 && !extruding)
            throw SlicingError(empty_first_layer_message(object), object.id());
        if (object_extrudes || entry.support_layer) {
            const bool on_support = last_extruding && list[*last_extruding].support_layer;
            // Support leaves its distances below and above itself; an object layer on an
            // object layer rests on it, and one missing between them would print in the air.
            double gap = entry.support_layer ? config.support_bottom_z_distance.value
                         : on_support        ? config.support_top_z_distance.value
                                             : 0.;
            // On top of support the larger of the chosen distance and the raft contact distance
            // counts, also when this entry has support itself.
            if (on_support)
                gap = std::max(gap, config.raft_contact_distance.value);
            // The base is the bed at 0 for the first entry, then the last height that printed.
            // After a base of 0.4, an object layer 0.2 high may sit at 0.6; if the layer at 0.6 is
            // empty, the next at 0.8 exceeds that and the gap 0.4 to 0.8 is recorded. Clamping at
            // 0 keeps a negative distance from lowering the limit.
            const double base = last_extruding ? list[*last_extruding].print_z() : 0;
            const double allowed = base + entry.layer()->height + std::max(gap, 0.0);
            if (extruding && entry.print_z() > allowed + 0.0002)
                gaps.emplace_back(base, entry.print_z());
        }
        // Empty entries never become the base, so a run of them shows up as one gap, found at the
        // next entry that prints.
        if (extruding)
            last_extruding = list.size() - 1;
    }
    if (!gaps.empty())
        warn_about_gaps(object, gaps);
    return list;
}

std::vector<PrintZLayers> merge_print_layers(const Print& print) {
    const PrintObjectPtrs& objects = print.objects();
    std::vector<std::vector<ObjectLayerRef>> per_object;
    per_object.reserve(objects.size());
    std::vector<SlicingError> errors;
    for (const PrintObject* object : objects) {
        // One object's slicing error does not end the loop, so the others are still tried; an
        // exception of another type leaves at once.
        try {
            per_object.push_back(list_object_layers(*object));
        } catch (const SlicingError& error) {
            errors.push_back(error);
            per_object.emplace_back();
        }
    }
    if (!errors.empty())
        throw SlicingErrors(std::move(errors));

    struct Record {
        double z;
        size_t object;
        size_t entry;
    };
    std::vector<Record> records;
    for (size_t o = 0; o < per_object.size(); ++o)
        for (size_t e = 0; e < per_object[o].size(); ++e)
            records.push_back({per_object[o][e].print_z(), o, e});
    // Ties broken by object and entry so the merge never depends on the sort.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return a.z != b.z             ? a.z < b.z
               : a.object != b.object ? a.object < b.object
                                      : a.entry < b.entry;
    });

    std::vector<PrintZLayers> heights;
    for (size_t first = 0; first < records.size();) {
        const double z0 = records[first].z;
        size_t end = first + 1;
        // The window is measured from the group's lowest height, not from the previous record, so
        // close heights cannot chain. Of 0.2, 0.20008 and 0.20016, the first two join and the
        // third starts a new group.
        while (end < records.size() && records[end].z <= z0 + same_height)
            ++end;
        PrintZLayers height;
        height.print_z = 0.5 * (z0 + records[end - 1].z);
        // Slots of objects with no entry at this height keep their null pointers.
        height.layers.resize(objects.size());
        for (size_t r = first; r < end; ++r)
            height.layers[records[r].object] = per_object[records[r].object][records[r].entry];
        heights.push_back(std::move(height));
        first = end;
    }
    return heights;
}

namespace {

// Gives 0 when the index is past the object's instances or the instance has no model instance.
uint64_t label_id_of(const PrintObject& object, size_t instance_index) {
    if (instance_index >= object.instances().size())
        return 0;
    const ModelInstance* model = object.instances()[instance_index].model_instance;
    return model ? instance_label_id(*model) : 0;
}

} // namespace

// entries and layers run in parallel, record i belonging to slot i, and anything beyond the
// shorter one is ignored. The results point into entries, which must therefore outlive them and
// not be reallocated.
std::vector<InstanceInLayer> order_instances_in_layer(
    const std::vector<ObjectToolpaths>& entries, const std::vector<ObjectLayerRef>& layers,
    const std::vector<const PrintInstance*>* ordering, size_t single_instance) {
    std::vector<InstanceInLayer> result;
    const size_t count = std::min(entries.size(), layers.size());
    if (!ordering) {
        for (size_t i = 0; i < count; ++i)
            if (const PrintObject* object = layers[i].object)
                result.push_back({&entries[i], i, object, single_instance,
                                  label_id_of(*object, single_instance)});
        return result;
    }
    // Looked up by object; the order written is the ordering's.
    std::vector<std::pair<const PrintObject*, size_t>> slots;
    for (size_t i = 0; i < count; ++i)
        if (layers[i].object)
            slots.emplace_back(layers[i].object, i);
    std::sort(slots.begin(), slots.end());
    for (const PrintInstance* instance : *ordering) {
        const PrintObject* object = instance->print_object;
        // Index 0 is the smallest a pair can hold, so the search lands on the object's first slot
        // if it has one.
        const auto it = std::lower_bound(slots.begin(), slots.end(),
                                         std::pair<const PrintObject*, size_t>(object, 0));
        if (it == slots.end() || it->first != object)
            continue;
        // The subtraction gives an index only if the ordering's pointers point into the object's
        // own instance list; pointers to copies would not do.
        const size_t index = size_t(instance - object->instances().data());
        result.push_back(
            {&entries[it->second], it->second, object, index, label_id_of(*object, index)});
    }
    return result;
}

} // namespace Plyvex
