#pragma once
// Which corners and edges of integer rings lie on a circle about a reference
// ring's centre, and in which of six 60-degree sectors: how clipped honeycomb
// cells learn which hexagon corners and sides they kept.

#include <map>
#include <polyclipping/clipper.hpp>
#include <vector>

namespace facetweave {

// `out` is replaced by four maps: corner -> sector or -1, sector -> first
// corner, edge -> sector or -1, sector -> first edge. The circle's radius is
// length / scale units; a corner counts when its distance is within 1 unit of
// it and it is not strictly inside the reference ring. Keys already entered
// by an earlier ring keep their value. An empty reference ring gives four
// empty maps.
void classifyRingSectors(const ClipperLib::Paths& rings, const ClipperLib::Path& reference,
                         double length, double scale, std::vector<std::map<int, int>>& out);

} // namespace facetweave
