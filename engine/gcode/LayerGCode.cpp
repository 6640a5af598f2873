// Everything the generator writes for one print height, in its fixed order: header and
// templates, per-layer settings, the custom G-code of the height, then extruder by
// extruder the tool change, skirt and instances.

#include "engine/config/static/ApplyConfigPart.hpp"
#include "engine/gcode/CalibrationOverrides.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/LayerSteps.hpp"
#include "engine/gcode/ToolpathGroups.hpp"
#include "engine/gcode/WipeTowerIntegration.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/utils/LogLine.hpp"

#include <cmath>

namespace Plyvex {

namespace {

// A region with bottom shells still to print, several walls or any infill keeps the
// layer from spiralling.
bool region_blocks_spiral(const RegionLayer& region, size_t layer_id) {
    // With 3 bottom shells, layers 0, 1 and 2 are blocked and layer 3 is the first that may
    // spiral. Clamping at 0 keeps a negative setting from turning into a huge unsigned number that
    // would block every layer.
    if (size_t(std::max(region.region().config().bottom_shell_layers.value, 0)) > layer_id)
        return true;
    return region.perimeters.leaf_count() > 1 || !region.fills.entities.empty();
}

// Decides from the layer alone; write_layer has already checked that spiral mode is on and that a
// single object without support is printed.
bool spiral_layer(const GCodeComposer& composer, const Print& print, const Layer& layer) {
    const size_t id = layer.layer_id;
    // Brims matter only on layer 0, and one object with a brim is enough to refuse.
    if (id == 0)
        for (const PrintObject* object : print.objects())
            if (object->has_brim())
                return false;
    // A skirt height of 2 refuses layers 0 and 1. The signed comparison lets a negative height
    // refuse none.
    if (int64_t(id) < int64_t(composer.config.skirt_height.value) || print.skirt_on_every_layer())
        return false;
    // Null regions are skipped, and a single blocking region stops the whole layer.
    for (const RegionLayer* region : layer.layer_regions)
        if (region && region_blocks_spiral(*region, id))
            return false;
    return true;
}

} // namespace

// Builds the layer's text in print order while updating the composer's state, so calls must follow
// the order of the layers. It returns early, with empty text, when there is no layer or no
// extruder to print it.
LayerResult GCodeComposer::write_layer(const Print& print,
                                       const std::vector<ObjectLayerRef>& layers,
                                       const LayerToolSet& tools, bool last_layer,
                                       const std::vector<const PrintInstance*>* ordering,
                                       size_t single_instance, bool tool_changed) {
    const Layer* object_layer = nullptr;
    const SupportLayer* support_layer = nullptr;
    // The first object layer and the first support layer found are kept. The object layer is
    // preferred as the source of height, id and settings, so a support layer counts only where no
    // object prints.
    for (const ObjectLayerRef& entry : layers) {
        if (!object_layer && entry.object_layer)
            object_layer = entry.object_layer;
        if (!support_layer && entry.support_layer)
            support_layer = entry.support_layer;
    }
    const Layer* layer = object_layer ? object_layer : support_layer;
    LayerResult result;
    result.cooling_flush = last_layer;
    if (!layer)
        return result;
    const PrintObject* support_object = support_layer ? support_layer->object : nullptr;
    // Raft layers are the lowest support layers: with 2 base and 3 interface layers, ids 0 to 4
    // qualify.
    const bool raft_layer = support_layer && support_object &&
                            support_layer->layer_id <
                                support_object->slicing_parameters().raft_base_layer_count +
                                    support_object->slicing_parameters().raft_interface_layer_count;
    result.layer_id = layer->layer_id;
    if (tools.extruders.empty())
        return result;
    // A layer holding only support above the raft does not ask for a flush, unless it is the last
    // one.
    result.cooling_flush = object_layer || raft_layer || last_layer;

    LayerContext context;
    context.print = &print;
    context.layers = &layers;
    context.tools = &tools;
    context.layer = layer;
    context.print_z = layer->print_z;
    // Id 0 is not enough: the layer must also rest on the bed. Print_z 0.2 with height 0.2
    // qualifies, print_z 0.5 with height 0.2 does not. The tolerance absorbs rounding.
    context.first_layer = layer->layer_id == 0 && std::abs(layer->print_z - layer->height) < 1e-4;
    context.ordering = ordering;
    context.single_instance = single_instance;
    context.tool_changed = tool_changed;

    writer.first_layer = context.first_layer;
    // Applied before start_layer, which reads this same config for its templates and the layer
    // move.
    if (layer->object)
        apply_config_part<PrintObjectConfig>(config, layer->object->config());
    // Reset on every layer, since a spiral layer before this one may have turned clipping off.
    loop_clipping_enabled = true;
    if (spiral_smoothing && layers.size() == 1 && !support_layer) {
        result.spiral_enabled = spiral_layer(*this, print, *layer);
        loop_clipping_enabled = !result.spiral_enabled;
    }

    std::string gcode;
    gcode.reserve(last_layer_text_size);
    gcode += start_layer(*this, context);
    // Has to follow start_layer, which clears has_wipe_tower; set earlier, the flag would be lost
    // and the fallback timelapse below could run.
    if (tower_integration && tools.prints_tower) {
        tower_integration->next_layer();
        context.timelapse.has_wipe_tower = true;
    }
    gcode += calibration_for_layer(*this, print.calib_params(), context.print_z);
    // The custom G-code of a height is written by its own stage once that lands; the
    // stand-in tool plan attaches no custom G-code.
    gcode += first_and_second_layer_settings(*this, context);

    SkirtLoops skirt;
    if (!print.skirt().entities.empty()) {
        SkirtLayerTools skirt_tools;
        skirt_tools.print_z = context.print_z;
        skirt_tools.has_skirt = tools.prints_skirt;
        skirt_tools.first_extruder = tools.extruders.empty() ? 0 : tools.extruders.front();
        skirt = context.first_layer ? skirt_loops_first_layer(print, skirt_tools)
                                    : skirt_loops_later_layer(print, skirt_tools);
    }

    // The estimator is told about every layer in both cases: it either prepares the layer or drops
    // what was held ahead for it.
    if (config.enable_overhang_speed.value && !config.overhang_speed_classic.value)
        for (const ObjectLayerRef& entry : layers)
            overhang_estimator.prepare_for_layer(entry.object, entry.object_layer);
    else
        for (const ObjectLayerRef& entry : layers)
            overhang_estimator.drop_ahead(entry.object_layer);

    // Groups worked out ahead are used when present. The local object is declared outside the
    // branch because the reference below may bind to it and must stay valid to the end.
    ToolpathsByExtruder grouped_here;
    if (!toolpaths_ahead)
        grouped_here = group_toolpaths_by_extruder(print, layers, tools);
    const ToolpathsByExtruder& groups = toolpaths_ahead ? *toolpaths_ahead : grouped_here;
    for (unsigned extruder : tools.extruders)
        write_extruder_pass(*this, context, extruder, groups, skirt, gcode);

    // Records extruders that have support or islands in their groups on the first layer. The break
    // ends only the search through one extruder's records, and the next extruder is still
    // examined.
    if (context.first_layer)
        for (const auto& [extruder, records] : groups)
            for (const ObjectToolpaths& record : records)
                if (record.support || !record.islands.empty()) {
                    first_layer_extruders.insert(extruder);
                    break;
                }
    LogLine() << "Exported layer " << layer->layer_id << " print_z " << layer->print_z;
    // Fallback for a layer that reached its end with the timelapse still due; the template then
    // goes after all the extruder passes.
    if (context.timelapse.traditional && !context.timelapse.done &&
        !context.timelapse.has_wipe_tower) {
        traditional_timelapse_supported = false;
        write_timelapse(*this, context, true, gcode);
    }
    // Taken before the text is moved out, as the size is not dependable afterwards. The next layer
    // reserves this much.
    last_layer_text_size = gcode.size();
    result.gcode = std::move(gcode);
    return result;
}

} // namespace Plyvex
