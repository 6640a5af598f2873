#pragma once

// The working quantities of the organic tree support of one object: radii,
// per-layer moves, gap and interface layer counts and the raft's print
// heights, derived once from its OrganicTreeSettings and slicing parameters.

#include "engine/support/organic/OrganicTreeSettings.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

struct ObjectSlicingParams;

struct OrganicTreeParameters {
    // Scaled lengths (1e-6 mm) unless said otherwise.
    int32_t support_line_width = 0;
    int32_t layer_height = 0;
    // Radius once a branch has left its tip, and at the very tip.
    int32_t branch_radius = 0;
    int32_t min_radius = 0;
    // Largest horizontal move per layer; 2147483647 for no limit.
    int32_t max_move_distance = 0;
    int32_t max_move_distance_slow = 0;
    uint64_t support_bottom_layers = 0;
    // Layers over which a branch grows from min_radius to branch_radius.
    uint64_t tip_layers = 0;
    // Scaled units per layer.
    double radius_increase_per_layer = 0;
    int32_t reserved_radius = 0;
    uint64_t min_to_model_layers = 0;
    int32_t radius_increase_until_radius = 0;
    uint64_t radius_increase_until_layer = 0;
    bool support_rests_on_model = false;
    int32_t xy_distance = 0;
    int32_t base_radius = 0;
    int32_t base_radius_layers = 0;
    // Scaled units per layer.
    double base_radius_increase_per_layer = 0;
    int32_t xy_min_distance = 0;
    uint64_t z_distance_top_layers = 0;
    uint64_t z_distance_bottom_layers = 0;
    std::vector<double> angle_list;
    int32_t support_roof_pattern = 0;
    int32_t support_pattern = 0;
    int32_t support_roof_line_width = 0;
    int32_t support_line_spacing = 0;
    int32_t reserved_offset = 0;
    int32_t support_wall_count = 0;
    int32_t resolution = 0;
    int32_t support_roof_line_distance = 0;
    int32_t reserved_count = 0;
    OrganicTreeSettings settings;
    int32_t min_feature_size = 0;
    // Millimetres: the print z of each raft layer and of the filler layers
    // up to the object, bottom first; empty without a raft.
    std::vector<double> raft_layers;

    // `zero_top_gap`: some object of the support group being prepared has a
    // top z distance of 0; the driver decides it once per run. Throws
    // SlicingError naming the option when the layer height is not positive,
    // the support line width is under 3 units, the branch radius is 0 or the
    // branch leaves no tip layers.
    OrganicTreeParameters(const OrganicTreeSettings& settings, const ObjectSlicingParams& slicing,
                          bool zero_top_gap);

    // Radius k layers below a tip, without foot widening: linear from
    // min_radius to branch_radius over tip_layers, then growing by
    // radius_increase_per_layer; truncated to int32 (saturating).
    int32_t radius_below_tip(uint64_t k) const { return radius_at(k, 0); }
    // The same with `foot_increases` widening steps of the foot, each adding
    // what the foot grows beyond the radius growth.
    int32_t radius_at(uint64_t radius_height, double foot_increases) const;
    // The radius a branch is drawn with: while its radius height lags below
    // grow_until_layer, the distance to its tip (capped there) sets it.
    int32_t real_radius_at(uint64_t radius_height, uint64_t distance_to_top,
                           double foot_increases) const;
    // Smallest radius the foot should have on `layer`: widening from the
    // branch radius below foot_start_layer, 0 above.
    int32_t recommended_min_radius(int64_t layer) const;

    // The names the growth driver uses.
    int32_t tip_radius() const { return min_radius; }
    int32_t tip_end_radius() const { return branch_radius; }
    int32_t max_move_fast() const { return max_move_distance; }
    int32_t max_move_slow() const { return max_move_distance_slow; }
    uint64_t tip_layer_count() const { return tip_layers; }
    double radius_growth_per_layer() const { return radius_increase_per_layer; }
    bool may_rest_on_model() const { return support_rests_on_model; }
    int32_t xy_gap() const { return xy_distance; }
    int32_t xy_gap_min() const { return xy_min_distance; }
    double foot_growth_per_layer() const { return base_radius_increase_per_layer; }
    uint64_t top_gap_layers() const { return z_distance_top_layers; }
    const std::vector<double>& raft_layers_z() const { return raft_layers; }
    uint64_t min_layers_to_model() const { return min_to_model_layers; }
    uint64_t bottom_gap_layers() const { return z_distance_bottom_layers; }
    int32_t grow_until_radius() const { return radius_increase_until_radius; }
    uint64_t grow_until_layer() const { return radius_increase_until_layer; }
    int32_t foot_start_layer() const { return base_radius_layers; }
    // Largest radius a to-model branch may gain absorbing to-plate branches.
    int32_t max_to_model_radius_gain() const { return reserved_radius; }
};

using OrganicTreeParams = OrganicTreeParameters;

} // namespace Plyvex
