#pragma once

// The printer's printable space: the bed outline, classified once into a
// rectangle, circle, convex or general polygon for a cheap containment test,
// and the height limit.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/BoundingBox3.hpp"
#include "engine/geometry/ConvexPolygonChains.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/model/IndexedMesh.hpp"

#include <cstdint>
#include <string_view>

namespace Plyvex {

enum class BuildVolumeKind : uint8_t { Invalid, Rectangle, Circle, Convex, Custom };

std::string_view build_volume_kind_name(BuildVolumeKind kind);

using Transform3f = Eigen::Transform<float, 3, Eigen::Affine>;

enum class MeshPlacement : uint8_t { inside = 0, crossing = 1, outside = 2, below_bed = 3 };

class BuildVolume {
public:
    // Outline in mm; a height limit of 0 leaves the height free.
    BuildVolume(const Vec2ds& bed_outline, double height_limit);

    // Where the mesh lies under the transform (mesh to bed, mm). With
    // `may_be_below_bed` the part under the bed surface is not tested and a
    // mesh wholly under it is below_bed; `ignore_bottom` opens a rectangular
    // volume downwards.
    MeshPlacement mesh_state(const IndexedMesh& mesh, const Transform3f& transform,
                             bool may_be_below_bed, bool ignore_bottom) const;

    Vec2ds bed_outline;
    double height_limit = 0.;
    BuildVolumeKind bed_kind = BuildVolumeKind::Invalid;
    // In scaled units.
    Polygon outline_polygon;
    BoundingBox hull_box;
    BoundingBox3d volume_box;
    // Positive for a counter-clockwise outline.
    double outline_area = 0.;
    Polygon hull;
    // The hull grown by a hair, in mm; empty unless Convex or Custom.
    ConvexPolygonChains scene_chains{Vec2ds{}};
    ConvexPolygonChains bed_chains{Vec2ds{}};
    // In scaled units once classified.
    Vec2d circle_center = Vec2d::Zero();
    double circle_radius = 0.;
};

// The hull grown by `tolerance` scaled units and turned into chains in mm.
ConvexPolygonChains hull_chains_from_hull(const Polygon& hull, double tolerance);

} // namespace Plyvex
