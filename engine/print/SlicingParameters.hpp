#pragma once

// The vertical layout of an object before it is sliced: first and default
// layer heights, the heights its filaments allow, the raft and the gaps
// between raft, support and object; and layer-height profiles (flat lists
// z0, h0, z1, h1, ... measured from the object's bottom) with the layer
// intervals (bottom, top, bottom, top, ...) they give.

#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/model/ModelObject.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

struct ObjectSlicingParams {
    bool valid = false;
    // Raft layers printed with the support filament and with the interface one.
    uint64_t raft_base_layer_count = 0;
    uint64_t raft_interface_layer_count = 0;
    double raft_base_layer_height = 0;
    double raft_interface_layer_height = 0;
    // Height of the top raft layer.
    double raft_contact_layer_height = 0;
    double layer_height = 0;
    double min_layer_height = 0;
    double max_layer_height = 0;
    // 0 when the object has neither support, raft nor enforced support layers.
    double max_support_layer_height = 0;
    // The first printed layer, raft or object, and the object's own first layer.
    double first_layer_height = 0;
    double object_first_layer_height = 0;
    // The support's top z distance is 0.
    bool interface_soluble = false;
    double raft_to_object_gap = 0;
    double object_to_support_gap = 0;
    double support_to_object_gap = 0;
    double raft_base_top = 0;
    double raft_interface_top = 0;
    double raft_contact_top = 0;
    // Above the bed; the bottom is 0 without a raft.
    double object_bottom_z = 0;
    double object_top_z = 0;

    bool has_raft() const { return raft_base_layer_count + raft_interface_layer_count > 0; }
    double object_print_height() const { return object_top_z - object_bottom_z; }

    // `filaments` are the 1-based filaments the object's regions print with;
    // an empty list stands for filament 1.
    static ObjectSlicingParams from_config(const PrintConfig& print_config,
                                           const PrintObjectConfig& object_config,
                                           double object_height,
                                           const std::vector<uint32_t>& filaments);
};

using HeightProfile = std::vector<double>;

// The layers the slicer cuts. Heights of the profile are held to the
// parameters' minimum and maximum layer height (where those are set, above 0).
// Throws InvalidArgument for a profile of odd length or a height that is not
// positive, which would never end.
std::vector<double> layer_intervals_from_height_profile(const ObjectSlicingParams& params,
                                                        const HeightProfile& profile);
// The layer heights of the object's ranges, the default height between them.
HeightProfile height_profile_from_layer_ranges(const ObjectSlicingParams& params,
                                               const LayerConfigRanges& ranges);

// Heights following the slopes of the object's model parts, finer where they
// are flat, for a quality from 0 (finest) to 1 (coarsest); consecutive
// heights differ by at most 0.04 mm. Throws InvalidArgument when the
// parameters allow no positive height.
HeightProfile adaptive_layer_height_profile(const ObjectSlicingParams& params,
                                            const ModelObject& object, float quality);

struct HeightProfileSmoothingParams {
    uint32_t radius = 5;
    // Never raise a layer above its height before smoothing.
    bool keep_min = false;
};
HeightProfile gaussian_smooth_height_profile(const HeightProfile& profile,
                                             const ObjectSlicingParams& params,
                                             const HeightProfileSmoothingParams& smoothing);

// Whether the profile is the constant one: the first layer, then the default height.
bool height_profile_is_fixed(const ObjectSlicingParams& params, const HeightProfile& profile);

} // namespace Plyvex
