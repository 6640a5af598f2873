#pragma once

// Building the tool plan of a print or of one object: the print heights
// merged into layers, each layer's extruders gathered from its walls, infill
// and support, put in print order (first layer by island size or the user's
// sequence, later layers by least purge), then the tower and skirt layers.

#include "engine/model/CustomGCode.hpp"
#include "engine/print/ToolChangePlan.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex {

class PrintConfig;

// A per-height filament switch: from this print_z on, walls and infill print
// with the filament (from 1).
using FilamentSwitch = std::pair<double, uint32_t>;

ToolChangePlan build_print_tool_plan(const Print& print, uint32_t first_extruder, bool prime);
// An object without layers gives an empty plan.
ToolChangePlan build_object_tool_plan(PrintObject& object, uint32_t first_extruder, bool prime);
// Installs the two constructions above into the print.
void install_tool_plan_construction();

// The construction's steps, in the order they run.

// Heights sorted; each run within 1e-4 mm of its first height becomes one
// layer at the middle of the run.
void merge_layer_heights(ToolChangePlan& plan, std::vector<double> heights);
// Tool-change items of the plate as switches; an extruder beyond the count,
// or negative, becomes 1.
std::vector<FilamentSwitch> custom_tool_changes(const CustomGCodeInfo& info, size_t extruder_count);
// Appends the object's filaments (from 1, 0 for any) to the layers it prints
// on and stores its first-layer wall filaments.
void gather_object_extruders(ToolChangePlan& plan, PrintObject& object,
                             const std::vector<FilamentSwitch>& switches);
// Filaments (from 1) of the first layer, largest smallest island first, or in
// the user's "first_layer_print_sequence"; empty when no island counts.
std::vector<int32_t> first_layer_order(const Print& print);
std::vector<int32_t> first_layer_order(const PrintObject& object);
// Orders the first layer by `order`, every later layer from the extruder the
// previous one ends with; the lists become zero-based; then least purge.
void apply_first_layer_order(ToolChangePlan& plan, const std::vector<int32_t>& order);
// The same from a first extruder (NO_EXTRUDER: the first filament used).
// Without any filament the lists stay as they are.
void order_from_first_extruder(ToolChangePlan& plan, uint32_t first_extruder);
// Every layer above the lowest with at most 12 extruders in least-purge order.
void order_for_minimum_purge(ToolChangePlan& plan);
void plan_tower_layers(ToolChangePlan& plan, const PrintConfig& config, double object_bottom,
                       double max_tower_layer_height);
void sum_up_extruders(ToolChangePlan& plan, bool prime);
void plan_skirt_layers(ToolChangePlan& plan, double max_tower_layer_height);

} // namespace Plyvex
