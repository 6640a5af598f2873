#pragma once

// The union of many heavily overlapping regions, such as a layer's branch
// circles: the union sweep's cost grows with every edge it holds side by
// side, while most of these regions lie deep inside the others and add
// nothing to the outline.

#include "engine/geometry/ExPolygon.hpp"

namespace Plyvex {

// The same areas as `clip_union_expolygons(regions)` (positive fill), with
// the same outlines point for point, in the same order but where the plain
// union's crossings tie exactly (translated copies of one outline on a
// lattice), which may order holes otherwise: a raster of the cells that lie inside
// some convex region's inscribed disk stands in for the regions it holds
// with a margin, which are left out of the exact union, and for the
// stretches of convex ones kept whose boxes it holds, cut off along their
// chords. Its own outline lies inside the regions kept, so every outline
// point of the union comes from what is kept.
ExPolygons clip_union_many(const ExPolygons& regions);

} // namespace Plyvex
