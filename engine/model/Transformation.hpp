#pragma once

// Placements of instances and volumes: an affine transform read as offset,
// rotation, scaling and mirroring, which are always derived from the matrix.

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Transform3d.hpp"
#include "engine/geometry/Vec.hpp"

#include <string_view>

namespace Plyvex {

class Transformation {
public:
    Transformation() = default;
    explicit Transformation(const Transform3d& matrix) : m_matrix(matrix) {}

    const Transform3d& get_matrix() const { return m_matrix; }
    void set_matrix(const Transform3d& matrix) { m_matrix = matrix; }

    Vec3d get_offset() const { return m_matrix.translation(); }
    void set_offset(const Vec3d& offset) { m_matrix.translation() = offset; }

    // The proper rotation of the polar decomposition; any mirroring lies in the
    // scale part, along the direction of the largest scale.
    Transform3d rotation_matrix() const;
    // Euler angles (x, y, z) of R = Rz(z) * Ry(y) * Rx(x), z in [0, pi].
    Vec3d get_rotation() const;
    // Absolute diagonal of the scale part.
    Vec3d get_scaling_factor() const;
    Transform3d matrix_without_offset() const;
    Transform3d matrix_without_scaling() const;

    // Keeps translation, scaling and mirroring.
    void set_rotation(const Vec3d& euler_angles);
    // Keeps translation and rotation; a mirrored transform loses its mirroring.
    void set_scaling_factor(const Vec3d& factors);
    // Keeps translation, rotation and mirroring.
    void remove_scaling();

    Transformation operator*(const Transformation& other) const;
    bool operator==(const Transformation& other) const {
        return m_matrix.matrix() == other.m_matrix.matrix();
    }

private:
    Transform3d m_matrix = Transform3d::Identity();
};

// +1 or -1 per diagonal entry of the scale part (not a number for a zero entry).
Vec3d transformation_mirror_signs(const Transformation& t);

// Singular value decomposition of the linear part, a mirroring taken out first
// (L * diag(-1, 1, 1)) and flagged.
struct TransformDecomposition {
    Matrix3d U;
    Matrix3d S;
    Matrix3d V;
    bool mirror;

    explicit TransformDecomposition(const Transform3d& transform);
};

// a * b as affine transforms (last row 0 0 0 1).
Transform3d transform3d_multiply(const Transform3d& a, const Transform3d& b);
Transform3d offset_transform(const Vec3d& offset);
Transform3d scaling_transform(const Vec3d& factors);
// Rz(z) * Ry(y) * Rx(x).
Transform3d rotation_from_euler(const Vec3d& euler_angles);
// offset * Rz * Ry * Rx * diag(scale * mirror); mirror components are +1 or -1.
Transform3d transformation_compose_init(const Vec3d& offset, const Vec3d& euler_angles,
                                        const Vec3d& scale, const Vec3d& mirror);

// Signed turn about Z from one placement's Euler angles to another's, in [-pi, pi].
double rotation_difference_about_z(const Vec3d& from, const Vec3d& to);

// A 3MF transform attribute: 16 numbers separated by single spaces, row by row.
// Any other text, the empty one included, gives the identity; a piece that is not
// a number reads as 0. Numbers always use '.' whatever the locale.
Transform3d transform3d_from_3mf_string(std::string_view text);

// Each polygon reduced by Douglas-Peucker (tolerance in scaled units, the polygon
// closed for the reduction), then all of them united under the non-zero rule.
void simplify_polygons_with_tolerance(const Polygons& polygons, double tolerance, Polygons& out);

} // namespace Plyvex
