#pragma once

// Builds the skeleton graph of an outline from the segment Voronoi diagram of
// its edges: the Voronoi edges inside the region become skeleton half-edges
// (curved and long ones cut into straight pieces) and every skeleton vertex
// gets a rib to its foot on the outline. A diagram with a missing vertex, a
// non-planar vertex or a degenerate transfer is built again on the input
// rotated by pi/6, and the nodes are rotated back afterwards.

#include "engine/geometry/Polygon.hpp"
#include "engine/walls/arachne/SkeletonGraph.hpp"

#include <cstdint>

namespace Plyvex::Arachne {

struct SkeletonBuildOptions {
    // Target spacing of the points of a curved or long edge, units.
    int32_t discretization_step = 800000;
    // Radians; places the marking points of the discretization.
    double transitioning_angle = 0.;
    // Build on the rotated input from the start.
    bool force_rotation = false;
};

// Fills an empty graph. Contours counter-clockwise, holes clockwise; edges
// must not cross. Anomalies are logged and the build goes on; it never
// throws for geometric reasons.
void buildFromPolygons(const Polygons& polygons, const SkeletonBuildOptions& options,
                       SkeletonGraph& graph);

// Whether q lies inside the corner a-b-c of an outline (b the corner).
bool insideCorner(const Point& a, const Point& b, const Point& c, double qx, double qy);

} // namespace Plyvex::Arachne
