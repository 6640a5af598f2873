#pragma once
// Cutting planar polylines into the faces of an editable mesh: afterwards the
// mesh has a vertex at every polyline point inside a candidate face and at
// every crossing of a polyline segment with a face edge, and the crossed faces
// are rebuilt so that their edges follow the polylines.

#include <cstdint>
#include <mutex>
#include <vector>

#include "facetweave/MMeshT.h"
#include "trimesh/Vec.h"

namespace facetweave {

using Polyline2D = std::vector<trimesh::vec2>;

// Process-wide located-point table: per polyline one flag per point, 1 once
// the point is placed and its segment cut. Kept between calls; callers that
// rely on it hold letterStateMutex().
std::vector<std::vector<std::int32_t>>& embeddedPointFlags();

// Held over each call that uses the process-wide letter state (located
// points, camera and mesh change detection): letters, embedingAndCutting,
// the glyph builder and the honeycomb generator. Recursive, so an entry point
// may call another one.
std::recursive_mutex& letterStateMutex();

// Serialises appends to editable meshes from parallel loops.
std::mutex& meshAppendMutex();

// Cuts polylines (x-y, mesh units) into the candidate faces of mesh; closed
// joins each polyline's last point to its first. A point lying on the line of
// a face edge is moved 1 % towards its predecessor (written back into
// polylines) until it is off every edge line; after 64 such moves it is left
// unplaced. The located-point table grows with zero flags to fit polylines.
// Faces a polyline lies in without crossing their edges are split at their
// centroid and cut again, at most 16 times deep. False, with nothing cut and
// a warning logged, when a point is not finite or lies beyond
// kMaxPolylineCoordinate. Run under letterStateMutex().
bool embedPolylines(MMeshT& mesh, std::vector<Polyline2D>& polylines,
                    const std::vector<int>& candidateFaces, bool closed);

// Largest coordinate (mesh units) a polyline point may have.
inline constexpr float kMaxPolylineCoordinate = 1e9f;

} // namespace facetweave
