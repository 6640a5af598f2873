#pragma once

// The first step of the classic support generator: one top contact layer a
// z gap below every object layer that has something to support, holding the
// area support must reach, with support enforcers and blockers applied and
// contacts closer than the smallest support layer height merged.

#include "engine/geometry/Polygon.hpp"
#include "engine/support/layered/OverhangDetection.hpp"
#include "engine/support/layered/SupportGenLayer.hpp"

#include <vector>

namespace Plyvex {

class PrintObject;
struct ObjectSlicingParams;
struct SupportGenParams;

// The enforcer and blocker volumes and paint of the object per layer, and
// `buildplate_covered`, which must outlive the masks.
SupportMasks make_support_masks(const PrintObject& object,
                                const std::vector<Polygons>& buildplate_covered);

// The top contacts of the object sorted by print_z, records of `storage`.
// Empty with a tree support type and support enabled (the tree support
// makes its own), and when the print is canceled. Detects the overhangs in
// parallel over the layers; the rest runs on the calling thread.
SupportGenLayerPtrs top_contact_layers(PrintObject& object, const SupportGenParams& params,
                                       const std::vector<Polygons>& buildplate_covered,
                                       SupportGenLayerStorage& storage);

// Sorts `top_contacts` by print_z, folds every contact lower than the first
// layer + `min_support_layer_height` into one first-layer contact and every
// contact within `min_support_layer_height` above a kept one into that one;
// the list keeps only the kept contacts.
void merge_close_contact_layers(const ObjectSlicingParams& slicing, double min_support_layer_height,
                                SupportGenLayerPtrs& top_contacts);

} // namespace Plyvex
