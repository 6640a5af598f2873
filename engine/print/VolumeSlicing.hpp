#pragma once

// Slicing the model volumes of a print object at its layer heights, and
// handing the per-volume slices to the object's regions.

#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/geometry/Transform3d.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/ObjectRegionSet.hpp"
#include "engine/print/VolumeSlices.hpp"
#include "engine/slicing/MeshSliceOptions.hpp"

#include <functional>
#include <utility>
#include <vector>

namespace Plyvex {

// One ExPolygons per z; empty when zs is empty or the mesh has no triangles.
// The volume's own transformation is applied after the options' transform.
std::vector<ExPolygons> slice_model_volume(const ModelVolume& volume, const std::vector<float>& zs,
                                           const MeshSliceExOptions& options,
                                           const std::function<void()>& cancel);

// One ExPolygons per z, sliced only at the heights inside the [lo, hi)
// ranges (ascending); empty when no height lies in them.
std::vector<ExPolygons>
slice_model_volume_in_ranges(const ModelVolume& volume, const std::vector<float>& zs,
                             const std::vector<std::pair<double, double>>& ranges,
                             const MeshSliceExOptions& options,
                             const std::function<void()>& cancel);

// The bottom layers of a spiral-mode part, sliced whole before the single
// outline takes over: the bottom shell layers, raised until they reach the
// bottom shell thickness.
size_t spiral_bottom_layer_count(const PrintRegionConfig& region, const std::vector<float>& zs);

// The options every volume of an object is sliced with.
MeshSliceExOptions volume_slice_options(const PrintConfig& print_config,
                                        const PrintObjectConfig& object_config,
                                        const Transform3d& transformation);

// The slices of the object's parts, negative parts and modifiers, ascending
// by volume id; volumes that give no slices are left out.
std::vector<VolumeSlices>
slice_object_volumes(const PrintConfig& print_config, const PrintObjectConfig& object_config,
                     const Transform3d& transformation, ModelVolumePtrs volumes,
                     const std::vector<RangeRegions>& ranges, const std::vector<float>& zs,
                     const std::function<void()>& cancel);

// Per region (by object region id), per z, the region's slices. Layers where
// the volumes' boxes overlap are clipped against each other; elsewhere each
// part's slices move straight into its region. Moves the slices out of
// `volume_slices`. Scales each region by the shrink of its wall filament.
std::vector<std::vector<ExPolygons>> assign_volume_slices_to_regions(
    const PrintConfig& print_config, const ObjectRegionSet& layout, const std::vector<float>& zs,
    std::vector<VolumeSlices>& volume_slices, const std::function<void()>& cancel);

} // namespace Plyvex
