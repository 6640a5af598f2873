#pragma once

// The per-layer work of the object steps, one table of bodies shared by every
// step that walks the layers (or support layers) in parallel. Each body
// writes only its own layer; the print's cancel flag is tested before each
// index.

#include <cstddef>
#include <cstdint>

namespace Plyvex {

class PrintObject;

enum class LayerPass : uint8_t {
    // Walls of every region (Layer::build_perimeters).
    BuildPerimeters,
    // Fills of every region with the object's octrees and lightning generator.
    BuildFills,
    // Ironing of every region group.
    GenerateIroning,
    // Simplification of the walls, of the fills, of the support paths.
    SimplifyWallPaths,
    SimplifyInfillPaths,
    SimplifySupportPaths,
};

// The number of indices the pass runs over: the support layers for the
// support paths, the layers otherwise.
size_t layer_pass_count(const PrintObject& object, LayerPass pass);
// Runs the pass over every index on the task scheduler; a cancellation
// reaches the caller as CanceledException.
void run_layer_pass(PrintObject& object, LayerPass pass);

} // namespace Plyvex
