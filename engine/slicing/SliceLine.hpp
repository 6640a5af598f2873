#pragma once

#include "engine/geometry/Point.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex {

// How a facet met the plane that produced a slice line.
enum class SliceEdgeKind : int32_t {
    // The plane passes through the facet.
    Crossing = 0,
    // A facet edge lies in the plane, the third vertex below it.
    TopEdge = 1,
    // A facet edge lies in the plane, the third vertex not below it.
    BottomEdge = 2,
    // A top edge shared with another up-facing facet (slab projection).
    InnerTopEdge = 3,
    // An edge of a horizontal facet lying in the cut plane.
    Horizontal = 4,
    // A boundary segment of up- or down-facing facets between two planes.
    SlabEdge = 5,
};

enum class FacetLineResult : int32_t {
    NoLine = 0,
    // A crossing or top edge: the line belongs to the plane's outline.
    SlicingLine = 1,
    // A bottom edge: only the slab projection and the cut use it.
    EdgeLineAbove = 2,
};

// One directed segment of a plane's cut through a mesh. Each end names the
// mesh vertex it is, or the mesh edge whose crossing it is (-1 = none), so
// lines are chained by mesh topology rather than by coordinates. For facets
// wound counter-clockwise seen from outside, the solid lies to the left.
struct SliceLine {
    // Set on a line once a chain has taken it.
    static constexpr uint32_t used_flag = 0x200;
    // The start crosses the interior of an edge that is not vertical, so it
    // moves along the outline from plane to plane; vertices and crossings of
    // vertical edges stay put.
    static constexpr uint32_t start_slides_flag = 0x400;

    Point start;
    Point end;
    int32_t start_vertex = -1;
    int32_t end_vertex = -1;
    int32_t start_edge = -1;
    int32_t end_edge = -1;
    SliceEdgeKind edge_kind = SliceEdgeKind::Crossing;
    uint32_t flags = 0;

    friend bool operator==(const SliceLine&, const SliceLine&) = default;

    // Direction flipped; the kind and the used flag stay. Whether the new
    // start slides is not recorded, so it is taken to stay put, which keeps
    // it in any loop.
    void reverse() {
        std::swap(start, end);
        std::swap(start_vertex, end_vertex);
        std::swap(start_edge, end_edge);
        flags &= ~start_slides_flag;
    }
    bool used() const { return (flags & used_flag) != 0; }
    bool start_slides() const { return (flags & start_slides_flag) != 0; }
};

using SliceLines = std::vector<SliceLine>;

} // namespace Plyvex
