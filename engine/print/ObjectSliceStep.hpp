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

// The step itself is PrintObject::slice and its parts are members too
// (create_layers, slice_volumes, build_first_layer_groups,
// slice_volumes_of_type, centred_transformation); they live in
// ObjectSliceStep.cpp.

// Brings a layer-height profile up to date: an empty one is filled from the
// model object's own, a stale one rebuilt from its layer ranges. True when
// it changed.
bool refresh_layer_height_profile(const ModelObject& model_object,
                                  const ObjectSlicingParams& params, HeightProfile& profile);

} // namespace Plyvex
