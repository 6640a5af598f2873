#pragma once

// The first-layer groups of an object: its model parts that touch each
// other (in a layer or across neighbouring layers) grouped, and every island
// of the first layer handed to the group that covers it best.

#include "engine/model/ModelObject.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/VolumeSlices.hpp"

#include <cstddef>
#include <vector>

namespace Plyvex {

// Whether the two volumes' slices touch in a layer or across a layer step;
// a volume always touches itself. Volumes of different layer counts never
// touch.
bool volume_slices_in_contact(const VolumeSlices& a, const VolumeSlices& b);

// Replaces `groups` by the groups of touching records, each numbered by its
// lowest record index, with the united slices of layer `layer_index`. The
// records are reduced to `resolution` (scaled) and grown by 0.05 mm in place.
void group_volumes_by_contact(std::vector<VolumeSlices>& records,
                              std::vector<FirstLayerGroup>& groups, double resolution,
                              size_t layer_index);

// Every group loses the first-layer slices of the negative volumes.
void remove_negative_volumes_from_groups(ModelVolumePtrs volumes,
                                         const std::vector<VolumeSlices>& volume_slices,
                                         std::vector<FirstLayerGroup>& groups, double resolution);

// Islands [begin, end): `best[i]` becomes the group leaving the least of
// island i uncovered (the earlier on ties); unchanged when no group covers
// any of it or the island has no area.
void assign_islands_to_groups(const ExPolygons& islands, const std::vector<FirstLayerGroup>& groups,
                              std::vector<int>& best, size_t begin, size_t end);

// The groups' slices become the islands that each covers best.
void assign_first_layer_islands(std::vector<FirstLayerGroup>& groups, const ExPolygons& islands,
                                double resolution);

} // namespace Plyvex
