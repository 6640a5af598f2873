#pragma once

// Appends to plain surface lists and their conversions back to geometry.
// New surfaces without a template get the defaults of Surface.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/slicing/Surface.hpp"

#include <span>

namespace Plyvex {

void surfaces_append(Surfaces& surfaces, const ExPolygons& regions, SurfaceType type);
// The regions are moved in; the given list is left empty.
void surfaces_append_moved(Surfaces& surfaces, ExPolygons&& regions, SurfaceType type);
// Copies with the template's type and attributes; the source is unchanged.
void append_expolygons_like(Surfaces& surfaces, std::span<const ExPolygon> regions,
                            const Surface& attributes);
inline void surfaces_clear(Surfaces& surfaces) {
    surfaces.clear();
}

// The areas of the surfaces, in order; the list is left empty.
ExPolygons surfaces_take_expolygons(Surfaces& surfaces);

// Contour then holes of every surface's area, in order.
Polygons surfaces_to_polygons(const Surfaces& surfaces);
Polygons surface_pointers_to_polygons(const SurfacesPtr& surfaces);
// Copies of the areas, in order.
ExPolygons surface_pointers_to_expolygons(const SurfacesPtr& surfaces);

} // namespace Plyvex
