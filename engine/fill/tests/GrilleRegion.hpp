#pragma once

// A grille: a plate pierced by a row of long narrow slots, the region whose
// top layer cuts every fill line into one piece per rib. Shared by the fill
// tests and the fill benchmarks.

#include "engine/geometry/ExPolygon.hpp"

#include <cstdint>

namespace Plyvex::test {

// Slots 1 mm wide and 18 mm long at a 2 mm pitch, inside a 1 mm frame.
inline ExPolygon grille_region(int slots) {
    constexpr int32_t mm = 1'000'000;
    const int32_t width = 2 * mm * slots + mm;
    ExPolygon grille;
    grille.contour.points = {{0, 0}, {width, 0}, {width, 20 * mm}, {0, 20 * mm}};
    for (int i = 0; i < slots; ++i) {
        const int32_t x = mm + 2 * mm * i;
        Polygon hole;
        hole.points = {{x, mm}, {x, 19 * mm}, {x + mm, 19 * mm}, {x + mm, mm}};
        grille.holes.push_back(hole);
    }
    return grille;
}

} // namespace Plyvex::test
