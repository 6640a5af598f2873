/*
 * Compares two surface lists pair by pair with both ends given, so a longer list never equals its
 * own beginning, and reordered surfaces differ.
 */
#include "engine/print/SameSurfaces.hpp"

#include <algorithm>

namespace Plyvex {

bool same_surfaces(const Surfaces& a, const Surfaces& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Surface& x, const Surface& y) {
                          return x.surface_type == y.surface_type && x.thickness == y.thickness &&
                                 x.expolygon == y.expolygon;
                      });
}

} // namespace Plyvex
