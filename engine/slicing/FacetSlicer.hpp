#pragma once

// Cutting the facets of an indexed mesh by horizontal planes into slice lines.

#include "engine/geometry/Vec.hpp"
#include "engine/model/MeshEdgeIds.hpp"
#include "engine/slicing/FacetEdgeWalk.hpp"
#include "engine/slicing/SliceLine.hpp"

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Plyvex {

// How mesh vertices become slicing coordinates.
struct VertexPlacement {
    enum class Kind {
        // x and y divided by 1e-6 in single precision.
        Scaled,
        // Used as stored: the caller placed them beforehand.
        Unchanged,
        // The first three rows of matrix * (x, y, z, 1); the matrix includes
        // the XY scaling.
        Affine,
    };
    Kind kind = Kind::Scaled;
    Eigen::Matrix4f matrix = Eigen::Matrix4f::Identity();

    static VertexPlacement scaled() { return {}; }
    static VertexPlacement unchanged() { return {Kind::Unchanged, Eigen::Matrix4f::Identity()}; }
    static VertexPlacement affine(const Eigen::Matrix4f& m) { return {Kind::Affine, m}; }
};

// The vertices in slicing coordinates.
std::vector<Vec3f> place_vertices(const std::vector<Vec3f>& vertices,
                                  const VertexPlacement& placement);

// Raises SlicingError when a placed vertex lies more than 2^30 units (about
// 1074 mm) from the origin in x or y, or has a coordinate that is not a finite
// number: slice coordinates are 32-bit integers.
void check_slicing_extent(const std::vector<Vec3f>& vertices, const VertexPlacement& placement);

// Lowest and highest corner height and the corner the edge walk starts at:
// 1 when corner 1 is lowest, else 2 when corner 2 is, else 0 (exact compares).
struct FacetExtent {
    float min_z = 0;
    float max_z = 0;
    int lowest = 0;

    bool horizontal() const { return min_z == max_z; }
};
FacetExtent facet_extent(const FacetCorners& corners);

// The planes a facet spans: [first, last) with min_z <= zs[i] <= max_z; zs
// ascending.
std::pair<size_t, size_t> facet_plane_range(const std::vector<float>& zs, float min_z, float max_z);

// One facet against one plane. Vertex ends are truncated toward zero, edge
// crossings rounded half up; crossing points are interpolated from the edge's
// lower-indexed vertex so neighbouring facets agree to the unit. `line` is
// written only when the result is not NoLine.
FacetLineResult slice_facet_at_plane(float z, const FacetCorners& corners,
                                     const Vec3i32& vertex_ids, const Vec3i32& edge_ids, int lowest,
                                     SliceLine& line);

// The slice lines of every plane (one list per entry of zs, ascending), made
// by all facets in parallel; each list holds its lines in facet order. cancel
// runs before facet 0 and every 65,536th facet and aborts by throwing. Both
// makers check the extent of the placed vertices first.
std::vector<SliceLines>
make_slice_lines(const std::vector<Vec3f>& vertices, const std::vector<Vec3i32>& facets,
                 const std::vector<Vec3i32>& facet_edge_ids, const std::vector<float>& zs,
                 const VertexPlacement& placement, const std::function<void()>& cancel);

// make_slice_lines for runs of run_planes consecutive planes (the last run
// may be shorter; 0 counts as 1), one run after the other, so that only one
// run's lines are held at a time: consume(index of the run's first plane, the
// run's lists) gets each run's lists, the same lists make_slice_lines gives
// for those planes, and may take them over. A run reads only the facets that
// reach its planes.
using SliceLineRunConsumer = std::function<void(size_t, std::vector<SliceLines>&)>;
void for_each_slice_line_run(const std::vector<Vec3f>& vertices, const std::vector<Vec3i32>& facets,
                             const std::vector<Vec3i32>& facet_edge_ids,
                             const std::vector<float>& zs, const VertexPlacement& placement,
                             size_t run_planes, const std::function<void()>& cancel,
                             const SliceLineRunConsumer& consume);

// The lines of the facets whose mask entry is set, against one plane, in facet
// order, on the calling thread.
SliceLines make_slice_lines_at_plane(const std::vector<Vec3f>& vertices,
                                     const std::vector<Vec3i32>& facets,
                                     const std::vector<Vec3i32>& facet_edge_ids, float z,
                                     const FaceMask& facet_mask, const VertexPlacement& placement);

} // namespace Plyvex
