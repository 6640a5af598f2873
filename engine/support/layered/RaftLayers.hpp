#pragma once

// The raft under an object and its support, or, without one, the first
// support layer widened for adhesion, kept clear of the object and cut out
// of the object's brim.

#include "engine/support/layered/SupportGenLayer.hpp"

namespace Plyvex {

class PrintObject;
struct SupportGenParams;

// The raft layers, ascending (empty without a raft of two layers or more).
// May edit the polygons of the first records of the four lists. The classic
// generator (params.variant Classic) keeps its brim gap around the object;
// the tree supports measure the brim zone by width and gap, keep the xy gap
// and let tree areas on the bed join the raft's first layer.
SupportGenLayerPtrs build_raft_layers(const PrintObject& object, const SupportGenParams& params,
                                      const SupportGenLayerPtrs& top_contacts,
                                      const SupportGenLayerPtrs& interface_layers,
                                      const SupportGenLayerPtrs& base_interface_layers,
                                      const SupportGenLayerPtrs& intermediate_layers,
                                      SupportGenLayerStorage& storage);

// The steps a first-layer inflation (scaled) is grown in, a step at most
// one first-layer line width (scaled, above 0) and never fewer than five, so
// that each step is trimmed clear of the object before the next.
int raft_widening_steps(float inflation, float line_width);

} // namespace Plyvex
