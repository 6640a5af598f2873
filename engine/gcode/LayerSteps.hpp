#pragma once

// The steps of one print height that the layer code strings together: the layer-change
// header, the timelapse insertions, the first- and second-layer settings and the pass of
// one extruder. Shared by the layer code's files only.

#include "engine/gcode/LayersToPrint.hpp"
#include "engine/gcode/SkirtBrimPlacement.hpp"
#include "engine/gcode/ToolpathGroups.hpp"

#include <string>
#include <vector>

namespace Plyvex {

class GCodeComposer;
class Layer;
class Print;
struct LayerToolSet;

// Where the timelapse goes in this layer.
struct LayerTimelapse {
    // Once per layer at the first of three places (i3 printers printing by layer).
    bool traditional = false;
    bool has_wipe_tower = false;
    bool done = false;
};

// The values of one print height every step reads.
struct LayerContext {
    const Print* print = nullptr;
    const std::vector<ObjectLayerRef>* layers = nullptr;
    const LayerToolSet* tools = nullptr;
    const Layer* layer = nullptr;
    double print_z = 0;
    bool first_layer = false;
    const std::vector<const PrintInstance*>* ordering = nullptr;
    size_t single_instance = 0;
    bool tool_changed = false;
    LayerTimelapse timelapse;
};

// Tags, heights, the templates around the layer change and the move to the layer.
std::string start_layer(GCodeComposer& composer, LayerContext& context);
// The timelapse block when it is due: retraction, [object labels,] the template, and the
// writer's Z where the template left it.
void write_timelapse(GCodeComposer& composer, LayerContext& context, bool with_labels,
                     std::string& gcode);
// First-layer acceleration and jerk, or the one-time switch to the later layers' values.
std::string first_and_second_layer_settings(GCodeComposer& composer, const LayerContext& context);
// Tool change, skirt and every instance of one extruder.
void write_extruder_pass(GCodeComposer& composer, LayerContext& context, unsigned extruder,
                         const ToolpathsByExtruder& groups, const SkirtLoops& skirt,
                         std::string& gcode);

} // namespace Plyvex
