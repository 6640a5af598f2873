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
// joins each polyline's last point to its first. Every side is decided
// exactly: a point on a face edge splits that edge where it lies (no point is
// moved; polylines are left as they are), a point on a vertex meets it, and
// faces sharing an edge agree on where a segment crosses it, so the cut
// faces stay a manifold surface. Each crossed face is replaced by a
// triangulation of the regions the polylines cut it into. A face that cannot
// follow them (a polyline ending loose inside it) is split at its edges
// only, with a warning. The located-point table grows with zero flags to fit
// polylines. False, with nothing cut and a warning logged, when a point is
// not finite or lies beyond kMaxPolylineCoordinate. Run under
// letterStateMutex().
bool embedPolylines(MMeshT& mesh, std::vector<Polyline2D>& polylines,
                    const std::vector<int>& candidateFaces, bool closed);

// Largest coordinate (mesh units) a polyline point may have.
inline constexpr float kMaxPolylineCoordinate = 1e9f;

} // namespace facetweave
