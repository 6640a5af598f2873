/*
 * Builds surface lists from bare regions and turns such lists back into regions or flat polygon
 * lists. Appending reserves room first and then constructs one surface per region; the moving
 * variants empty their source, the others copy. Both polygon conversions run through one template,
 * which reads lists of surfaces and lists of pointers alike.
 */
#include "engine/slicing/SurfaceLists.hpp"

#include <utility>

namespace Plyvex {

namespace {

const Surface& deref(const Surface& s) {
    return s;
}
const Surface& deref(const Surface* s) {
    return *s;
}

template <class List>
Polygons outlines_of(const List& surfaces) {
    size_t count = 0;
    // Room for the contour plus each hole: two areas, one with 2 holes and one with none, reserve
    // 3 + 1 = 4 polygons.
    for (const auto& s : surfaces)
        count += 1 + deref(s).expolygon.holes.size();
    Polygons out;
    out.reserve(count);
    for (const auto& s : surfaces) {
        const ExPolygon& area = deref(s).expolygon;
        out.push_back(area.contour);
        out.insert(out.end(), area.holes.begin(), area.holes.end());
    }
    return out;
}

} // namespace

void surfaces_append(Surfaces& surfaces, const ExPolygons& regions, SurfaceType type) {
    surfaces.reserve(surfaces.size() + regions.size());
    for (const ExPolygon& r : regions)
        surfaces.emplace_back(type, r);
}

ExPolygons surfaces_take_expolygons(Surfaces& surfaces) {
    ExPolygons out;
    out.reserve(surfaces.size());
    for (Surface& s : surfaces)
        out.push_back(std::move(s.expolygon));
    // Moving leaves hollowed-out surfaces behind, so they are dropped rather than kept with
    // unspecified areas.
    surfaces.clear();
    return out;
}

void surfaces_append_moved(Surfaces& surfaces, ExPolygons&& regions, SurfaceType type) {
    surfaces.reserve(surfaces.size() + regions.size());
    for (ExPolygon& r : regions)
        surfaces.emplace_back(type, std::move(r));
    regions.clear();
}

void append_expolygons_like(Surfaces& surfaces, std::span<const ExPolygon> regions,
                            const Surface& attributes) {
    // The template may be one of these surfaces: take it before the list grows.
    const Surface model(attributes, ExPolygon());
    // Growth may relocate the list, so pointers selected from it earlier, and regions viewing its
    // own areas, do not survive this.
    surfaces.reserve(surfaces.size() + regions.size());
    for (const ExPolygon& r : regions)
        surfaces.emplace_back(model, r);
}

Polygons surfaces_to_polygons(const Surfaces& surfaces) {
    return outlines_of(surfaces);
}

Polygons surface_pointers_to_polygons(const SurfacesPtr& surfaces) {
    return outlines_of(surfaces);
}

ExPolygons surface_pointers_to_expolygons(const SurfacesPtr& surfaces) {
    ExPolygons out;
    out.reserve(surfaces.size());
    for (const Surface* s : surfaces)
        out.push_back(s->expolygon);
    return out;
}

} // namespace Plyvex
