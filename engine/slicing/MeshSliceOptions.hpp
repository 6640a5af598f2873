#pragma once

#include <Eigen/Geometry>

#include <cstdint>

namespace Plyvex {

// How the loops of one layer are treated.
enum class LoopMode : uint32_t {
    // Loops keep the orientation chaining gave them.
    AsSliced = 0,
    // As sliced; regions are built with the even-odd rule.
    EvenOdd = 1,
    // Every loop counter-clockwise: holes become outlines and so are closed.
    AllOuter = 2,
    // Only the loop of largest absolute area, counter-clockwise.
    LargestOuter = 3,
};

struct MeshSliceOptions {
    // Mode of every layer from lower_layer_count upward.
    LoopMode loop_mode = LoopMode::AsSliced;
    // Layers counted from 0 that use lower_loop_mode instead.
    uint64_t lower_layer_count = 0;
    LoopMode lower_loop_mode = LoopMode::AsSliced;
    // Applied to every vertex before slicing; the identity means none.
    Eigen::Transform<double, 3, Eigen::Affine> transform =
        Eigen::Transform<double, 3, Eigen::Affine>::Identity();

    LoopMode mode_of_layer(size_t layer) const {
        return layer < lower_layer_count ? lower_loop_mode : loop_mode;
    }
};

// Options of region building on top of the loop options.
struct MeshSliceExOptions : MeshSliceOptions {
    // Closing radius, mm: cracks narrower than twice it are closed.
    float gap_closing_radius = 0;
    // Offset of the regions, mm; negative shrinks.
    float grow_offset = 0;
    // Douglas-Peucker tolerance of the finished regions, mm; 0 = none.
    double simplify_tolerance = 0;
};

} // namespace Plyvex
