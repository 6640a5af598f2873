/*
 * Selects, filters, groups and extends the surfaces one set holds. Selections and groups return
 * pointers into that list rather than copies, so edits through them reach the set, and a call that
 * removes or appends surfaces may leave them dangling. The filters share one erase helper and
 * differ only in the test they pass it.
 */
#include "engine/slicing/SurfaceSet.hpp"

#include <algorithm>
#include <utility>

namespace Plyvex {

namespace {

// An empty list matches nothing, so keep_types then empties the set while remove_types leaves it
// untouched.
bool listed(std::span<const SurfaceType> types, SurfaceType type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Moves what stays to the front in its order and erases the tail.
template <class Pred>
void remove_surfaces_if(Surfaces& surfaces, Pred pred) {
    surfaces.erase(std::remove_if(surfaces.begin(), surfaces.end(), pred), surfaces.end());
}

// Thickness and angle are compared exactly, without tolerance; surfaces whose angle is still -1
// agree in it.
bool same_group(const Surface& a, const Surface& b) {
    return a.surface_type == b.surface_type && a.thickness == b.thickness &&
           a.thickness_layers == b.thickness_layers && a.bridge_angle == b.bridge_angle;
}

} // namespace

SurfacesPtr SurfaceSet::select_by_type(SurfaceType type) {
    SurfacesPtr out;
    for (Surface& s : surfaces)
        if (s.surface_type == type)
            out.push_back(&s);
    return out;
}

SurfacesPtr SurfaceSet::select_by_types(std::span<const SurfaceType> types) {
    SurfacesPtr out;
    for (Surface& s : surfaces)
        if (listed(types, s.surface_type))
            out.push_back(&s);
    return out;
}

void SurfaceSet::keep_types(std::span<const SurfaceType> types) {
    remove_surfaces_if(surfaces, [&](const Surface& s) { return !listed(types, s.surface_type); });
}

void SurfaceSet::remove_type(SurfaceType type) {
    remove_surfaces_if(surfaces, [&](const Surface& s) { return s.surface_type == type; });
}

void SurfaceSet::remove_types(std::span<const SurfaceType> types) {
    remove_surfaces_if(surfaces, [&](const Surface& s) { return listed(types, s.surface_type); });
}

std::vector<SurfacesPtr> SurfaceSet::group() {
    std::vector<SurfacesPtr> groups;
    for (Surface& s : surfaces) {
        // Comparing with the first member is enough, since the members agree in the compared
        // fields; a group is created with one member, so front() is valid. Top, Internal, Top with
        // equal attributes give two groups: first and third, then second.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const SurfacesPtr& g) { return same_group(*g.front(), s); });
        if (it == groups.end())
            groups.push_back({&s});
        else
            it->push_back(&s);
    }
    return groups;
}

void SurfaceSet::append_expolygons(ExPolygons&& regions, const Surface& attributes) {
    // The template may be one of these surfaces: take it before the list grows.
    const Surface model(attributes, ExPolygon());
    surfaces.reserve(surfaces.size() + regions.size());
    for (ExPolygon& r : regions)
        surfaces.emplace_back(model, std::move(r));
    // The moved-from regions remain elements of the list until this drops them.
    regions.clear();
}

ExPolygons SurfaceSet::to_expolygons() const {
    ExPolygons out;
    out.reserve(surfaces.size());
    for (const Surface& s : surfaces)
        out.push_back(s.expolygon);
    return out;
}

BoundingBox surfaces_bounding_box(const SurfaceSet& set) {
    return extents_of_surfaces(set.surfaces);
}

} // namespace Plyvex
