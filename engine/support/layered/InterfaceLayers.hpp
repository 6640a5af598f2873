#pragma once

// Dense interface layers carved out of the intermediate layers: for every
// intermediate layer, the top contacts a few layers above it and the bottom
// contacts a few layers below it are projected onto it, and what falls
// inside becomes an interface layer (or, at the far end of a stack whose
// interface filament differs, a base-interface layer); the intermediate
// layer keeps only the rest.

#include "engine/support/layered/SupportGenLayer.hpp"

#include <utility>

namespace Plyvex {

class PrintObjectConfig;
struct SupportGenParams;

// Layers a tree support has drawn itself, merged into the interfaces of the
// same height (both sorted by print_z, no null entries).
struct DrawnInterfaceLayers {
    SupportGenLayerPtrs* top_interface_layers = nullptr;
    SupportGenLayerPtrs* top_base_interface_layers = nullptr;
};

// (interface layers, base-interface layers), each sorted by print_z. The
// classic generator (params.variant Classic) counts its layers from the
// settings and smooths only snug support; the tree supports take the counts
// of `params`, smooth every style but grid and merge `drawn`. Shrinks the
// intermediate layers' polygons. Parallel over the intermediate layers.
std::pair<SupportGenLayerPtrs, SupportGenLayerPtrs>
generate_interface_layers(const PrintObjectConfig& config, const SupportGenParams& params,
                          const SupportGenLayerPtrs& bottom_contacts,
                          const SupportGenLayerPtrs& top_contacts,
                          const SupportGenLayerPtrs& intermediate_layers,
                          SupportGenLayerStorage& storage, DrawnInterfaceLayers drawn = {});

// The first index whose print_z >= z - 1e-4 (with `above`: > z - 1e-4), or
// the list size; `start` -1 bisects, otherwise the scan goes on from it.
size_t first_layer_at_or_above(const SupportGenLayerPtrs& layers, int64_t start, double z,
                               bool above = false);

// a and b without empty entries, merged by print_z (a first at equal values).
SupportGenLayerPtrs merge_interface_lists(SupportGenLayerPtrs a, SupportGenLayerPtrs b);

} // namespace Plyvex
