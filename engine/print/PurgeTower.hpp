#pragma once

// The purge tower as the print's wipe-tower step drives it: the generators live
// above the print and are installed through a factory.

#include "engine/print/WipeTowerResults.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Plyvex {

class Print;
class PrintConfig;

class PurgeTower {
public:
    virtual ~PurgeTower() = default;

    // One call per filament, index 0, 1, 2, ... in order.
    virtual void set_extruder(size_t index, const PrintConfig& config) = 0;
    // Plans a change from `from` to `to` at z (mm) on a tower layer `height` mm
    // high; from == to only registers the layer. `wipe_amount` (mm³) is the
    // length of purge lines the tower draws, `purge_amount` (mm³) what the
    // change has to purge; a tower that purges by volume uses `purge_amount`.
    virtual void plan_tool_change(float z, float height, uint32_t from, uint32_t to,
                                  float wipe_amount, float purge_amount) = 0;
    // Stored; only the tower that prints timelapse walls may use it.
    virtual void set_last_layer_fill(bool fill) = 0;
    // One list of blocks per printed tower layer.
    virtual void generate(std::vector<std::vector<ToolChangeBlock>>& result) = 0;
    // Enters the layer of the final block.
    virtual void move_to_layer(float z, float height) = 0;
    // Whether the current layer's finish was made.
    virtual bool layer_full() const = 0;
    // The block after the last layer: the unload of the last filament.
    virtual ToolChangeBlock final_tool_change() = 0;

    virtual float depth() const = 0;
    virtual float brim_width_used() const = 0;
    virtual float height() const = 0;
    virtual float width() const = 0;
    virtual float layer_height() const = 0;
    virtual std::pair<float, float> position() const = 0;
    virtual std::vector<float> used_filament() const = 0;
    virtual int32_t tool_change_count() const = 0;
    // (z, depth) pairs, mm; empty for a tower of one depth.
    virtual std::vector<std::pair<float, float>> depth_by_height() const = 0;
};

// Makes the tower of `print`: the one that leaves the filament change to the
// printer when `mirel_printer`, else the ramming tower. `first_extruder` is
// the plan's first printing extruder, `height` the print_z of its last layer.
using PurgeTowerFactory = std::function<std::unique_ptr<PurgeTower>(
    const Print& print, bool mirel_printer, uint32_t first_extruder, float height)>;
// Replaces the installed factory.
void set_purge_tower_factory(PurgeTowerFactory factory);
// The tower, or a RuntimeError when no factory is installed.
std::unique_ptr<PurgeTower> make_purge_tower(const Print& print, bool mirel_printer,
                                             uint32_t first_extruder, float height);

} // namespace Plyvex
