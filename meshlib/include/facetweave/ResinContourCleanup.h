#pragma once
// Clean-up of one resin layer's cut: open polylines are joined where their
// ends meet and closed where they overlap themselves; closed contours running
// along a larger one are dropped. Integer coordinates in the slicer's units.

#include <cstdint>
#include <polyclipping/clipper.hpp>

namespace facetweave {

// Joins with distance 10, again with 20 while polylines stay open, then adds
// the contours of self-overlapping polylines to closed.
void closeOpenPolylines(ClipperLib::Paths& closed, ClipperLib::Paths& open);

// Joins open polylines whose ends meet within distance (after dividing the
// coordinates by 1000); emptied polylines are removed.
void connectOpenPolylines(ClipperLib::Paths& open, std::int64_t distance);

// Appends closed contours made from open polylines whose first or last
// segment meets another of their segments; open is not changed.
void closeSelfOverlapping(const ClipperLib::Paths& open, ClipperLib::Paths& closed);

// Whether segments (a1, a2) and (b1, b2) cross or come within 100.
bool segmentsMeet(const ClipperLib::IntPoint& a1, const ClipperLib::IntPoint& a2,
                  const ClipperLib::IntPoint& b1, const ClipperLib::IntPoint& b2);

// Drops contours that run along a later (not smaller) one; the rest stay
// ordered by point count, fewest first.
void removeCoveredPolygons(ClipperLib::Paths& closed);

} // namespace facetweave
