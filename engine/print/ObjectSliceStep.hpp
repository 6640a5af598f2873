#pragma once

// The slice step of a print object: its layer stack from the layer-height
// profile, its volumes sliced into the regions of every layer, islands and
// first-layer groups; and the slices of its support enforcer and blocker
// volumes.

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Transform3d.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolumeType.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SlicingParameters.hpp"
#include "engine/print/VolumeSlices.hpp"

#include <cstddef>
#include <vector>

namespace Plyvex {

// The whole step; returns at once when it is done. The object's first-layer
// volume records receive each sliced volume's first layer. Throws
// CanceledException, and SlicingError when no layer is left.
void slice_object(PrintObject& object);

// Layers for the flat interval list (bottom, top, bottom, top, ... mm),
// appended and linked; their ids follow the raft layers.
void create_layers(PrintObject& object, const std::vector<double>& intervals);

// The volumes sliced at the layers' heights (kept in `volume_slices`,
// ascending by volume id) into the regions of every layer; empty top layers
// removed, painted colours, overhangs, XY and elephant-foot compensation and
// the islands. Throws CanceledException.
void slice_volumes(PrintObject& object, std::vector<VolumeSlices>& volume_slices);

// The object's groups of touching model parts, each with the islands of
// layer `layer_index` it covers best. Throws SlicingError without layers.
void build_first_layer_groups(PrintObject& object, const std::vector<VolumeSlices>& volume_slices,
                              const LayerPtrs& layers, size_t layer_index);

// Per layer, the outlines of the object's volumes of one type (support
// enforcers or blockers); empty when none of them slices.
std::vector<Polygons> slice_volumes_of_type(const PrintObject& object, ModelVolumeType type);

// The object's transform with its XY placement reduced by the centre offset.
Transform3d centred_transformation(const PrintObject& object);

// Brings a layer-height profile up to date: an empty one is filled from the
// model object's own, a stale one rebuilt from its layer ranges. True when
// it changed.
bool refresh_layer_height_profile(const ModelObject& model_object,
                                  const ObjectSlicingParams& params, HeightProfile& profile);

} // namespace Plyvex
