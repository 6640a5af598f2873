/*
 * Wraps a parent strategy and overrides its answers around max_bead_count; up to that count the
 * values come from the parent, with at most a marker added to the layout. The count max_bead_count
 * + 1 stands for the capped state: idealBeadCount returns nothing higher, and distribute turns it
 * into the two-sided layout when the maximum is at least 2. transitionThickness and idealBeadCount
 * share one threshold for entering that state, so a change to one must be made in the other.
 */
#include "engine/walls/arachne/LimitedBeadingStrategy.hpp"

#include "interfaces/scrivo/KVLog.h"

namespace Plyvex::Arachne {

namespace {

// A zero-width bead at the inner edge of bead `index`, inserted at `at`:
// inner edge = location + width / 2 when sign > 0, location - width / 2 else.
void insert_marker(BeadLayout& layout, size_t at, size_t index, int sign) {
    // Read before the inserts: when at equals index, inserting first would shift the bead and the
    // marker would be measured from itself.
    const int32_t edge = layout.locations[index] + sign * (layout.widths[index] / 2);
    layout.locations.insert(layout.locations.begin() + std::ptrdiff_t(at), edge);
    layout.widths.insert(layout.widths.begin() + std::ptrdiff_t(at), 0);
}

} // namespace

// parent_ must not be null: the base is initialised first and reads *parent_, and only then does
// the member take the pointer over.
LimitedBeadingStrategy::LimitedBeadingStrategy(int32_t max_bead_count_, BeadingStrategyPtr parent_)
    : BeadingStrategy(*parent_, {}), max_bead_count(max_bead_count_), parent(std::move(parent_)) {
    if (max_bead_count % 2 == 1)
        scrivo::KVLog::Instance().debug(
            "LimitedBeadingStrategy with odd bead count is odd indeed!");
}

BeadLayout LimitedBeadingStrategy::distribute(int32_t thickness, int32_t bead_count) const {
    const int32_t max = max_bead_count;
    // The marker positions below need two beads on each side of the middle
    // at least; with fewer the parent's layout stands as it is.
    if (bead_count <= max || max < 2) {
        BeadLayout layout = parent->distribute(thickness, bead_count);
        // Only a full, even layout gets the marker; with max 4 it lands at index 2, on the inner
        // edge of bead 1.
        if (max >= 2 && layout.locations.size() % 2 == 0 &&
            layout.locations.size() == size_t(max) && layout.widths.size() == size_t(max))
            insert_marker(layout, size_t(max / 2), size_t(max / 2 - 1), 1);
        return layout;
    }
    if (bead_count != max + 1)
        scrivo::KVLog::Instance().debug("Too many beads! {} != {}", bead_count, max + 1);

    const int32_t optimal = parent->idealThickness(max);
    BeadLayout layout = parent->distribute(optimal, max);
    const size_t m = layout.locations.size();
    // The mirrored layout needs the parent's max beads.
    if (m != size_t(max) || layout.widths.size() != m)
        return parent->distribute(thickness, bead_count);
    layout.leftover += thickness - layout.thickness;
    layout.thickness = thickness;
    if (m % 2 == 1) {
        layout.locations[m / 2] = thickness / 2;
        layout.widths[m / 2] = thickness - optimal;
    }
    // Near beads keep their place and far ones mirror them: with four beads, thickness 2000 and
    // near locations 200 and 600, the far ones become 1400 and 1800.
    for (size_t k = 0; k < (m + 1) / 2; ++k)
        layout.locations[m - 1 - k] = thickness - layout.locations[k];
    insert_marker(layout, size_t(max / 2), size_t(max / 2 - 1), 1);
    // The + 1 allows for the marker just inserted: with max 4, j is 3, the innermost far bead.
    const size_t j = m - size_t(max / 2) + 1;
    insert_marker(layout, j, j, -1);
    return layout;
}

int32_t LimitedBeadingStrategy::idealThickness(int32_t bead_count) const {
    return bead_count > max_bead_count ? 1000000000 : parent->idealThickness(bead_count);
}

int32_t LimitedBeadingStrategy::transitionThickness(int32_t lower_bead_count) const {
    if (lower_bead_count < max_bead_count)
        return parent->transitionThickness(lower_bead_count);
    if (lower_bead_count == max_bead_count)
        return parent->idealThickness(max_bead_count + 1) - 10000;
    return 900000000;
}

int32_t LimitedBeadingStrategy::idealBeadCount(int32_t thickness) const {
    const int32_t count = parent->idealBeadCount(thickness);
    if (count <= max_bead_count)
        return count;
    // If the parent's ideal for max + 1 is 2000000, a thickness of 1985000 still gets max beads
    // and 1990000 gets max + 1.
    if (count == max_bead_count + 1)
        return thickness < parent->idealThickness(max_bead_count + 1) - 10000 ? max_bead_count
                                                                              : count;
    return max_bead_count + 1;
}

int32_t LimitedBeadingStrategy::transitionLength(int32_t lower_bead_count) const {
    return parent->transitionLength(lower_bead_count);
}

float LimitedBeadingStrategy::transitionAnchor(int32_t lower_bead_count) const {
    return parent->transitionAnchor(lower_bead_count);
}

std::string LimitedBeadingStrategy::describe() const {
    return "LimitedBeadingStrategy+" + parent->describe();
}

} // namespace Plyvex::Arachne
