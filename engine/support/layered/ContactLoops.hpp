#pragma once

// Contact loops around top contacts: the contact outline, shrunk by half a
// line, followed wherever it lies below the overhang and interrupted by
// small circles along it, so the loop touches the overhang in short arcs.

#include "engine/geometry/Polygon.hpp"
#include "engine/slicing/Flow.hpp"

namespace Plyvex {

struct ExtrudedSupportLayer;

class ContactLoopMaker {
public:
    // `loops` 1 draws loops, 0 none; `edge_margin` (scaled) is how far from
    // the overhang loop pieces reach (the classic generator 1.2 mm, the tree
    // supports 1.5 mm).
    ContactLoopMaker(int loops, const Flow& interface_flow, float edge_margin);

    // Appends the loop pieces (Support interface) to the top contact slot,
    // sets its area to extrude to the contact minus a band around them and
    // empties the contact's overhang area. Nothing without loops or area.
    void make_loops(ExtrudedSupportLayer& slot, const Flow& interface_flow) const;

    double circle_radius() const { return m_radius; }
    double circle_distance() const { return m_distance; }

private:
    int m_loops;
    double m_radius;
    double m_distance;
    float m_edge_margin;
    Polygon m_circle;
};

} // namespace Plyvex
