#pragma once
// Conversions between cell sets and plain polygon lists, outline queries by
// cell and direction, and the filter of integer outline paths.

#include <cstdint>
#include <polyclipping/clipper.hpp>

#include "facetweave/HexaPolygons.h"
#include "facetweave/TriPolygonMesh.h"

namespace facetweave {

// The outline of every cell, in cell order.
TriPolygons convertFromHexaPolygons(const HexaPolygons& cells);
// One default cell per polygon; with exactly three polygons cell j gets the
// cube coordinates (t[j], t[j], t[j]).
HexaPolygons convertFromTriPolygons(const TriPolygons& polygons, const trimesh::ivec3& t);

// The cell's outline; empty for a number outside the set.
TriPolygons traitCurrentPolygons(const HexaPolygons& cells, int cell);
// The outline of the cell across edge record `direction`; empty when there is
// none, or for an unknown cell, direction or record.
TriPolygons traitDirctionPolygon(const HexaPolygons& cells, int cell, int direction);
// The outlines of all linked neighbours, in record order.
TriPolygons traitNeighborPolygons(const HexaPolygons& cells, int cell);

void translateTriPolygon(TriPolygon& polygon, const trimesh::vec3& offset);

// Simplifies every path with the squares of the two lengths; a path left with
// fewer than 3 points is replaced by the last path (the order changes).
void simplifyPolygons(ClipperLib::Paths& paths, std::uint64_t minSegmentLength,
                      std::uint64_t maxDeviation);

} // namespace facetweave
