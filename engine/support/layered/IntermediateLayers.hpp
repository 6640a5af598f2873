#pragma once

// The support layers between the contacts: placed empty with their z
// values (following the object's layers, or in uniform steps no higher
// than the largest support layer height), filled from the support areas,
// and kept clear of the object by the xy gap and of bridges over the
// support; top contacts lose what bottom contacts cover.

#include "engine/geometry/Polygon.hpp"
#include "engine/support/layered/SupportGenLayer.hpp"

#include <vector>

namespace Plyvex {

class PrintObject;
class TrimmingIslands;
struct SupportGenParams;

// Ascending; may set the height and lower_z of top contacts. Throws
// SlicingError when uniform steps are asked for and the largest support
// layer height is not positive and finite.
SupportGenLayerPtrs place_intermediate_layers(const PrintObject& object,
                                              const SupportGenParams& params,
                                              const SupportGenLayerPtrs& bottom_contacts,
                                              const SupportGenLayerPtrs& top_contacts,
                                              SupportGenLayerStorage& storage);

// Each intermediate layer becomes a Base layer: the support area of the
// object layer at its height minus the contacts overlapping it. Parallel
// over the layers.
void generate_base_layers(const PrintObject& object, const SupportGenLayerPtrs& bottom_contacts,
                          const SupportGenLayerPtrs& top_contacts,
                          const SupportGenLayerPtrs& intermediate_layers,
                          const std::vector<Polygons>& support_areas);

// Takes the object's islands (grown by the xy gap of `islands`, which keeps
// them for later trims) out of the non-empty layers above the raft contact,
// looking `gap_above` and `gap_below` (mm) beyond each layer; with thick
// bridges and a top gap, bridges and overhang walls above the layer too.
// Parallel over the layers.
void trim_support_layers_by_object(const PrintObject& object, const SupportGenParams& params,
                                   const SupportGenLayerPtrs& layers, double gap_above,
                                   double gap_below, TrimmingIslands& islands);

// Each top contact loses the areas of the bottom contacts its slab meets.
// Parallel over the top contacts.
void clip_top_contacts_by_bottom_contacts(const SupportGenLayerPtrs& bottom_contacts,
                                          const SupportGenLayerPtrs& top_contacts);

} // namespace Plyvex
