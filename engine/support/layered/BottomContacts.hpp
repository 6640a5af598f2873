#pragma once

// Where support columns stand: the build-plate area an object hides per
// layer when support may stand on the plate only, and the walk down the
// object that projects the top contacts onto its top surfaces, making the
// bottom contacts and the support area of every object layer.

#include "engine/geometry/Polygon.hpp"
#include "engine/support/layered/SupportGenLayer.hpp"

#include <vector>

namespace Plyvex {

class PrintObject;
struct SupportGenParams;

// Per object layer, the plate area under the layers below it (grown by
// 0.01 mm); empty as a whole unless support stands on the plate only.
std::vector<Polygons> buildplate_covered(const PrintObject& object);

// Walks the object from its second-highest layer down, projecting the top
// contacts (sorted by print_z; their contact and enforced areas are consumed)
// through the layers. Fills `support_areas` (one list per object layer and
// support layer) and returns the bottom contacts, ascending, not yet trimmed
// by the object. Entries of `covered` are moved out as they are used. Reads
// no more of the top contacts than their heights, so they may be trimmed
// meanwhile.
SupportGenLayerPtrs bottom_contact_layers(const PrintObject& object, const SupportGenParams& params,
                                          const SupportGenLayerPtrs& top_contacts,
                                          std::vector<Polygons>& covered,
                                          SupportGenLayerStorage& storage,
                                          std::vector<Polygons>& support_areas);

// Moves a new bottom contact's top onto a top contact (from `first` on)
// within `min_height` (mm) of it, when it stays thicker than `min_height`
// or the contact lies above it; its height changes by the same amount.
void snap_bottom_contact(SupportGenLayer& contact, const SupportGenLayerPtrs& top_contacts,
                         size_t first, double min_height);

} // namespace Plyvex
