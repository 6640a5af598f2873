#pragma once

// How many beads a wall of a given thickness gets, how wide each is and where
// its centre line lies: the polymorphic base of a chain of strategies in
// which every decorator owns the strategy it wraps (its parent).
//
// Thicknesses, widths and locations are scaled units (1 unit = 1e-6 mm).
// Strategies are immutable once built; one chain may be read by several
// threads at once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Plyvex::Arachne {

// The beads laid across one wall thickness.
struct BeadLayout {
    // The wall thickness the layout was made for.
    int32_t thickness = 0;
    // Bead widths from one side of the wall to the other.
    std::vector<int32_t> widths;
    // Centre line of each bead measured from the first side; same order and
    // count as widths.
    std::vector<int32_t> locations;
    // Thickness not covered by beads.
    int32_t leftover = 0;
};

class BeadingStrategy {
public:
    BeadingStrategy(int32_t bead_width, double odd_split_ratio, double even_add_ratio,
                    int32_t transition_length, float transition_angle);
    virtual ~BeadingStrategy() = default;
    BeadingStrategy(const BeadingStrategy&) = delete;
    BeadingStrategy& operator=(const BeadingStrategy&) = delete;

    virtual BeadLayout distribute(int32_t thickness, int32_t bead_count) const = 0;
    // Thickness at which bead_count beads have their optimal width.
    virtual int32_t idealThickness(int32_t bead_count) const;
    // Thickness at which lower_bead_count beads turn into one more.
    virtual int32_t transitionThickness(int32_t lower_bead_count) const;
    virtual int32_t idealBeadCount(int32_t thickness) const = 0;
    // Length over which a change from lower_bead_count beads is spread.
    virtual int32_t transitionLength(int32_t lower_bead_count) const;
    // Share (0 to 1) of the transition lying on its lower side.
    virtual float transitionAnchor(int32_t lower_bead_count) const;
    // Further thicknesses at which the bead count changes.
    virtual std::vector<int32_t> extraTransitionThicknesses(int32_t lower_bead_count) const;
    virtual std::string describe() const;

    double splitRatio() const { return odd_split_ratio; }
    double transitionAngle() const { return transition_angle; }
    int32_t beadWidth() const { return bead_width; }

protected:
    // A decorator starts from a copy of its parent's fields, name included.
    explicit BeadingStrategy(const BeadingStrategy& parent, std::string own_name);

    std::string name = "Unknown";
    int32_t bead_width;
    double odd_split_ratio;
    double even_add_ratio;
    int32_t transition_length;
    double transition_angle;
};

using BeadingStrategyPtr = std::unique_ptr<BeadingStrategy>;

// a * b narrowed to 32 bits, saturating instead of overflowing.
int32_t saturated_product(int64_t a, int64_t b);

} // namespace Plyvex::Arachne
