#pragma once

#include "engine/geometry/Polygon.hpp"
#include "engine/slicing/MeshSliceOptions.hpp"
#include "engine/slicing/SliceLine.hpp"

#include <functional>
#include <vector>

namespace Plyvex {

// The closed loops of every layer (one entry per line list), chained in
// parallel, each layer's loop mode applied. The lines are marked used in
// place. cancel runs for layer 0 and every 65,536th layer and aborts by
// throwing.
std::vector<Polygons> build_layer_loops(std::vector<SliceLines>& lines,
                                        const MeshSliceOptions& options,
                                        const std::function<void()>& cancel);
std::vector<Polygons> build_layer_loops(std::vector<SliceLines>& lines,
                                        const MeshSliceOptions& options);
// The same for lists that begin at layer first_layer of the options' layers
// (their loop modes).
std::vector<Polygons> build_layer_loops(std::vector<SliceLines>& lines,
                                        const MeshSliceOptions& options, size_t first_layer,
                                        const std::function<void()>& cancel);

} // namespace Plyvex
