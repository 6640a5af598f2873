/*
 * Turns a wall thickness into beads. The bead count comes from the thickness and the two ratios
 * held in the base class, and the layout then fits any count it is given, so the count need not be
 * the ideal one. From three beads up, the difference from the nominal total width is shared by
 * weight; smaller counts are laid out directly.
 */
#include "engine/walls/arachne/DistributedBeadingStrategy.hpp"

namespace Plyvex::Arachne {

// Radius 3 stores 1 / (2 * 2) = 0.25. Below 2 the value is fixed at 1, which also avoids dividing
// by zero at radius 1.
DistributedBeadingStrategy::DistributedBeadingStrategy(
    int32_t bead_width_, int32_t transition_length_, float transition_angle_,
    double odd_split_ratio_, double even_add_ratio_, int32_t distribution_radius)
    : BeadingStrategy(bead_width_, odd_split_ratio_, even_add_ratio_, transition_length_,
                      transition_angle_),
      inverse_spread_squared(distribution_radius >= 2 ? 1.f / float(distribution_radius - 1) /
                                                            float(distribution_radius - 1)
                                                      : 1.f) {
    name = "DistributedBeadingStrategy";
}

BeadLayout DistributedBeadingStrategy::distribute(int32_t thickness, int32_t bead_count) const {
    BeadLayout layout;
    layout.thickness = thickness;
    if (bead_count >= 3) {
        const auto n = size_t(bead_count);
        const int64_t excess = int64_t(thickness) - int64_t(bead_count) * bead_width;
        const float middle = float(bead_count - 1) * 0.5f;
        std::vector<float> weights(n);
        float total = 0.f;
        for (size_t i = 0; i < n; ++i) {
            const float d = float(i) - middle;
            // The weight falls with the square of the distance from the middle and is cut off at
            // zero. Five beads with factor 0.25 weigh 0, 0.75, 1, 0.75, 0, so an excess of 100
            // adds 0, 30, 40, 30, 0. A negative excess narrows the same beads.
            const float w = 1.f - d * inverse_spread_squared * d;
            weights[i] = w > 0.f ? w : 0.f;
            total += weights[i];
        }
        layout.widths.resize(n);
        layout.locations.resize(n);
        int64_t placed = 0;
        for (size_t i = 0; i < n; ++i) {
            // Shares are truncated, so the last bead takes whatever remains and the widths add up
            // to exactly the thickness.
            const int32_t width = i + 1 == n
                                      ? int32_t(thickness - placed)
                                      : int32_t(float(excess) * (weights[i] / total)) + bead_width;
            layout.widths[i] = width;
            placed += width;
            layout.locations[i] =
                i == 0 ? width / 2 : layout.locations[i - 1] + (layout.widths[i - 1] + width) / 2;
        }
    } else if (bead_count == 2) {
        const int32_t half = thickness / 2;
        layout.widths = {half, half};
        layout.locations = {half / 2, thickness - half / 2};
    } else if (bead_count == 1) {
        layout.widths = {thickness};
        layout.locations = {thickness / 2};
    } else {
        layout.leftover = thickness;
    }
    return layout;
}

int32_t DistributedBeadingStrategy::idealBeadCount(int32_t thickness) const {
    // A bead width of zero or less lays no beads.
    if (bead_width <= 0)
        return 0;
    const int32_t count = thickness / bead_width;
    const int32_t rest = thickness % bead_width;
    // The ratio is picked by the parity of the count being left. With width 400, thickness 1000
    // and an even ratio of 0.5, the count is 2 and the rest 200 reaches the limit of 200, giving
    // 3.
    const double ratio = count % 2 == 1 ? odd_split_ratio : even_add_ratio;
    return rest >= int32_t(double(bead_width) * ratio) ? count + 1 : count;
}

} // namespace Plyvex::Arachne
