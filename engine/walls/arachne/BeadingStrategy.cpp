/*
 * Supplies the default arithmetic that concrete bead strategies inherit: ideal thickness grows
 * linearly with the bead count, and the transition thickness and anchor are derived from it. Those
 * derivations call the virtual methods, so an override of idealThickness changes them too.
 */
#include "engine/walls/arachne/BeadingStrategy.hpp"

#include <algorithm>
#include <limits>

namespace Plyvex::Arachne {

int32_t saturated_product(int64_t a, int64_t b) {
    // Factors within 32-bit range cannot overflow the 64-bit product, so the clamp sees the exact
    // value.
    const int64_t p = a * b;
    return int32_t(std::clamp<int64_t>(p, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

BeadingStrategy::BeadingStrategy(int32_t bead_width_, double odd_split_ratio_,
                                 double even_add_ratio_, int32_t transition_length_,
                                 float transition_angle_)
    : bead_width(bead_width_), odd_split_ratio(odd_split_ratio_), even_add_ratio(even_add_ratio_),
      transition_length(transition_length_), transition_angle(transition_angle_) {}

BeadingStrategy::BeadingStrategy(const BeadingStrategy& parent, std::string own_name)
    : name(own_name.empty() ? parent.name : std::move(own_name)), bead_width(parent.bead_width),
      odd_split_ratio(parent.odd_split_ratio), even_add_ratio(parent.even_add_ratio),
      transition_length(parent.transition_length), transition_angle(parent.transition_angle) {}

int32_t BeadingStrategy::idealThickness(int32_t bead_count) const {
    return saturated_product(bead_count, bead_width);
}

// Interpolates between two ideal thicknesses: with a bead width of 400000, one bead and a ratio of
// 0.5, the result is 600000.
int32_t BeadingStrategy::transitionThickness(int32_t lower_bead_count) const {
    const int32_t lo = idealThickness(lower_bead_count);
    const int32_t hi = idealThickness(lower_bead_count + 1);
    // A negative count never counts as odd.
    const double ratio = lower_bead_count % 2 == 1 ? odd_split_ratio : even_add_ratio;
    return int32_t(double(int64_t(hi) - lo) * ratio + double(lo));
}

int32_t BeadingStrategy::transitionLength(int32_t lower_bead_count) const {
    // The change from no bead to one is kept to 10000 units whatever the configured length.
    return lower_bead_count == 0 ? 10000 : transition_length;
}

float BeadingStrategy::transitionAnchor(int32_t lower_bead_count) const {
    const int32_t lo = idealThickness(lower_bead_count);
    const int32_t t = transitionThickness(lower_bead_count);
    const int32_t hi = idealThickness(lower_bead_count + 1);
    // Equal thicknesses, as after saturation, would divide by zero below.
    if (hi == lo)
        return 1.f;
    // A transition a quarter of the way from lo to hi gives an anchor of 0.75.
    return float(1.0 - double(float(int64_t(t) - lo) / float(int64_t(hi) - lo)));
}

std::vector<int32_t> BeadingStrategy::extraTransitionThicknesses(int32_t) const {
    return {};
}

std::string BeadingStrategy::describe() const {
    return name;
}

} // namespace Plyvex::Arachne
