#pragma once

// What both purge towers keep between calls: where the tower stands and how
// large it is, the layer being written, the planned layers and the filament
// used per tool.

#include "engine/multimaterial/TowerGCodeWriter.hpp"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace Plyvex {

template <class Layer>
struct PurgeTowerState {
    std::pair<float, float> position_{0.f, 0.f};
    float width_ = 0;
    float depth_ = 0;
    float height_ = 0;
    float brim_width_ = 0;
    float brim_width_used_ = 0;
    // Degrees the layer's content turns; +180 per generated layer.
    float turn_angle_ = 0;
    float depth_offset_ = 0;
    float z_ = 0;
    float layer_height_ = 0;
    float first_layer_speed_ = 0;
    float travel_speed_ = 0;
    // Index in plan_ of the first tower layer; unset while none is planned.
    size_t first_tower_layer_ = std::numeric_limits<size_t>::max();
    bool skip_sparse_layers_ = false;
    bool dense_first_layer_ = true;
    float line_width_ = 0.5f;
    // Filament length per mm of line at the current layer height.
    float layer_flow_ = 0.038f;
    std::vector<TowerFilamentParams> filaments_;
    int32_t layer_count_ = 0;
    int32_t change_count_ = 0;
    // Depth the current layer's tool changes take.
    float depth_used_ = 0;
    bool layer_done_ = false;
    bool rightward_ = true;
    float spacing_factor_ = 1.f;
    std::vector<Layer> plan_;
    size_t cursor_ = 0;
    // mm per tool.
    std::vector<float> used_length_;
};

} // namespace Plyvex
