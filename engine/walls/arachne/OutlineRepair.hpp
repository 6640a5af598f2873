#pragma once

// Cleans an outline before the skeleton is built from it: the segment
// Voronoi diagram fails on self-intersections, near-touching edges, spikes,
// collinear runs and tiny pieces. Every operation works in place, in units.

#include "engine/geometry/Polygon.hpp"

#include <cstdint>

namespace Plyvex::Arachne {

// Removes or moves vertices on segments shorter than sqrt(smallest_segment_sq)
// or off their neighbours' line by less than sqrt(allowed_error_sq); fewer
// than 3 points empty the polygon, exactly 3 stay.
void simplifyPolygon(Polygon& polygon, int64_t smallest_segment_sq, int64_t allowed_error_sq);

// Moves vertices lying within half of epsilon of another edge away from it.
void pushApartNearContacts(int32_t epsilon, Polygons& polygons);

// Removes vertices where the outline doubles back on itself, and polygons
// left with fewer than 3 points.
void dropReversalVertices(Polygons& polygons);

// Removes vertices turning less than max_deviation (radians) from straight
// or from a full reversal; polygons of 3 points or fewer stay.
void dropStraightVertices(Polygon& polygon, double max_deviation);

// Removes outlines (and, unless remove_holes, only the holes lying in removed
// outlines) of an area below min_area (square units).
void dropSmallAreas(Polygons& polygons, double min_area, bool remove_holes);

} // namespace Plyvex::Arachne
