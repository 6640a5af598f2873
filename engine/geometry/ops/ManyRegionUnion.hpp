#pragma once

// The union of many heavily overlapping regions, such as a layer's branch
// circles: the union sweep's cost grows with every edge it holds side by
// side, while most of these regions lie deep inside the others and add
// nothing to the outline.

#include "engine/geometry/ExPolygon.hpp"

namespace Plyvex {

// The same areas as `clip_union_expolygons(regions)` (positive fill), with
// the same outlines point for point: the regions that lie well inside a
// first, inner estimate of the union are left out of the exact union, the
// stretches of convex ones kept that lie well inside it are cut off along
// their chords, and the estimate shrunk stands in for what went. Only where
// every outline point of the union comes from what is kept, as the estimate
// ensures.
ExPolygons clip_union_many(const ExPolygons& regions);

} // namespace Plyvex
