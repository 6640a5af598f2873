#pragma once

// The typed surfaces of one region of a layer, in order, with the selections,
// filters and groupings the object steps run on them.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/slicing/Surface.hpp"

#include <initializer_list>
#include <span>
#include <vector>

namespace Plyvex {

class SurfaceSet {
public:
    Surfaces surfaces;

    // Pointers to the surfaces of the type(s), in set order.
    SurfacesPtr select_by_type(SurfaceType type);
    SurfacesPtr select_by_types(std::span<const SurfaceType> types);
    SurfacesPtr select_by_types(std::initializer_list<SurfaceType> types) {
        return select_by_types(std::span<const SurfaceType>(types.begin(), types.size()));
    }

    // Removals keep the order of what stays. An empty list keeps nothing.
    void keep_types(std::span<const SurfaceType> types);
    void keep_types(std::initializer_list<SurfaceType> types) {
        keep_types(std::span<const SurfaceType>(types.begin(), types.size()));
    }
    void remove_type(SurfaceType type);
    void remove_types(std::span<const SurfaceType> types);
    void remove_types(std::initializer_list<SurfaceType> types) {
        remove_types(std::span<const SurfaceType>(types.begin(), types.size()));
    }

    // Groups of surfaces with the same type, thickness, thickness layers and
    // bridge angle (extra walls do not count), in the order of their first
    // members; members in set order.
    std::vector<SurfacesPtr> group();

    // One surface per region with the template's type and attributes; the
    // given list is left empty.
    void append_expolygons(ExPolygons&& regions, const Surface& attributes);
    // Copies of the areas, in set order.
    ExPolygons to_expolygons() const;
};

// Union of the boxes of the surfaces' areas; undefined for an empty set.
BoundingBox surfaces_bounding_box(const SurfaceSet& set);

} // namespace Plyvex
