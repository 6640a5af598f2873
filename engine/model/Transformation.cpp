/*
 * Splits affine matrices into offset, rotation, scale and mirroring, and builds them back from
 * such parts. Only the matrix is stored, so each getter decomposes it anew and each setter
 * recombines the part it keeps with the new one. Most of this rests on a polar decomposition,
 * while remove_scaling uses TransformDecomposition, which treats mirroring differently. The Euler
 * helpers share one order, X first, then Y, then Z. Reading a 3MF transform and simplifying
 * polygons stand apart from the rest.
 */
#include "engine/model/Transformation.hpp"

#include "engine/geometry/MultiPoint.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/utils/NumberText.hpp"

#include <Eigen/SVD>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace Plyvex {

namespace {

struct PolarParts {
    Matrix3d rotation;
    Matrix3d scale;
};

// L = R * S with R a proper rotation and S symmetric; a reflection is put on the
// direction of the largest singular value.
PolarParts polar_decomposition(const Matrix3d& linear) {
    const Eigen::JacobiSVD<Matrix3d> svd(linear, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Matrix3d& u = svd.matrixU();
    const Matrix3d& v = svd.matrixV();
    // x is +1, or -1 for a mirroring matrix. It goes into both factors, and since x * x = 1 their
    // product is still the input. For diag(-2, 1, 1) the scale part is diag(-2, 1, 1) and the
    // rotation is the identity.
    const double x = (u * v.transpose()).determinant();
    Vec3d sv = svd.singularValues();
    // Eigen sorts singular values in decreasing order, so index 0 is the largest.
    sv[0] *= x;
    PolarParts parts;
    parts.scale = v * sv.asDiagonal() * v.transpose();
    parts.rotation = u * Vec3d(x, 1., 1.).asDiagonal() * v.transpose();
    return parts;
}

Transform3d linear_transform(const Matrix3d& linear) {
    Transform3d t = Transform3d::Identity();
    t.linear() = linear;
    return t;
}

} // namespace

Transform3d Transformation::rotation_matrix() const {
    return linear_transform(polar_decomposition(m_matrix.linear()).rotation);
}

Vec3d Transformation::get_rotation() const {
    Matrix3d m = polar_decomposition(m_matrix.linear()).rotation;
    for (int c = 0; c < 3; ++c) {
        const double length_squared = m.col(c).squaredNorm();
        // Takes out rounding error in the column lengths; the test avoids dividing by zero.
        if (length_squared > 0.)
            m.col(c) /= std::sqrt(length_squared);
    }
    // Z, then Y, then X, with z kept in [0, pi].
    double alpha = std::atan2(m(1, 0), m(0, 0));
    double n = std::sqrt(m(2, 2) * m(2, 2) + m(2, 1) * m(2, 1));
    // Adding pi to the Z angle while negating n describes the same rotation with other X and Y
    // angles. A turn of -90 degrees about Z therefore comes back as +90 degrees about Z with half
    // turns about X and Y.
    if (alpha < 0.) {
        alpha += std::numbers::pi;
        n = -n;
    }
    const double beta = std::atan2(-m(2, 0), n);
    const double s = std::sin(alpha);
    const double c = std::cos(alpha);
    // Undoes the Z turn first and reads the X angle from what is left, without using the cosine of
    // the Y angle. It therefore still works at a Y angle of 90 degrees, where the Z angle becomes
    // 0 and X takes up the whole remaining turn.
    const double gamma = std::atan2(s * m(0, 2) - c * m(1, 2), c * m(1, 1) - s * m(0, 1));
    return {gamma, beta, alpha};
}

Vec3d Transformation::get_scaling_factor() const {
    // Only the diagonal is returned, so for a skewed matrix the off-diagonal part of the scale is
    // not reported.
    return polar_decomposition(m_matrix.linear()).scale.diagonal().cwiseAbs();
}

Transform3d Transformation::matrix_without_offset() const {
    Transform3d t = m_matrix;
    t.translation() = Vec3d::Zero();
    return t;
}

Transform3d Transformation::matrix_without_scaling() const {
    Transformation copy = *this;
    copy.remove_scaling();
    return copy.m_matrix;
}

void Transformation::set_rotation(const Vec3d& euler_angles) {
    // The scale part stands on the right and acts before the rotation, so swapping the rotation
    // leaves it as it was, skew included.
    m_matrix.linear() =
        rotation_from_euler(euler_angles).linear() * polar_decomposition(m_matrix.linear()).scale;
}

void Transformation::set_scaling_factor(const Vec3d& factors) {
    // The whole symmetric part is replaced by a diagonal one, so skew goes too. A negative factor
    // brings in a new mirroring.
    m_matrix.linear() = polar_decomposition(m_matrix.linear()).rotation * factors.asDiagonal();
}

void Transformation::remove_scaling() {
    const TransformDecomposition d(m_matrix);
    // With the mirroring taken out, U * V^T is a proper rotation; the X flip is then put back on
    // the same side. For diag(1, -3, 1) the rotation is diag(-1, -1, 1) and the result diag(1, -1,
    // 1), so the mirroring stays on Y.
    const Matrix3d linear = d.U * d.V.transpose() * Vec3d(d.mirror ? -1. : 1., 1., 1.).asDiagonal();
    m_matrix = offset_transform(get_offset()) * linear_transform(linear);
}

Transformation Transformation::operator*(const Transformation& other) const {
    return Transformation(transform3d_multiply(m_matrix, other.m_matrix));
}

Vec3d transformation_mirror_signs(const Transformation& t) {
    // The signs follow the direction of the largest scale, not necessarily the axis that was
    // mirrored. diag(-1, 3, 1) decomposes into rotation diag(-1, -1, 1) and scale diag(1, -3, 1),
    // which gives (1, -1, 1).
    const Vec3d d = polar_decomposition(t.get_matrix().linear()).scale.diagonal();
    return d.cwiseQuotient(d.cwiseAbs());
}

TransformDecomposition::TransformDecomposition(const Transform3d& transform) {
    Matrix3d linear = transform.linear();
    mirror = linear.determinant() < 0.;
    // Flipping X on the right makes the determinant positive, so U * V^T has no reflection left.
    // To rebuild the input, multiply U * S * V^T by the same flip. A zero determinant doesn't
    // count as mirrored.
    if (mirror)
        linear = linear * Vec3d(-1., 1., 1.).asDiagonal();
    const Eigen::JacobiSVD<Matrix3d> svd(linear, Eigen::ComputeFullU | Eigen::ComputeFullV);
    U = svd.matrixU();
    S = svd.singularValues().asDiagonal();
    V = svd.matrixV();
}

Transform3d transform3d_multiply(const Transform3d& a, const Transform3d& b) {
    Transform3d out = a * b;
    out.makeAffine();
    return out;
}

Transform3d offset_transform(const Vec3d& offset) {
    Transform3d t = Transform3d::Identity();
    t.translation() = offset;
    return t;
}

Transform3d scaling_transform(const Vec3d& factors) {
    return linear_transform(factors.asDiagonal());
}

namespace {

Eigen::Quaterniond euler_quaternion(const Vec3d& angles) {
    return Eigen::Quaterniond(Eigen::AngleAxisd(angles.z(), Vec3d::UnitZ())) *
           Eigen::Quaterniond(Eigen::AngleAxisd(angles.y(), Vec3d::UnitY())) *
           Eigen::Quaterniond(Eigen::AngleAxisd(angles.x(), Vec3d::UnitX()));
}

} // namespace

Transform3d rotation_from_euler(const Vec3d& euler_angles) {
    return linear_transform(euler_quaternion(euler_angles).toRotationMatrix());
}

Transform3d transformation_compose_init(const Vec3d& offset, const Vec3d& euler_angles,
                                        const Vec3d& scale, const Vec3d& mirror) {
    // Read from right to left: a point is scaled and mirrored about the origin, then rotated, then
    // moved.
    return offset_transform(offset) * rotation_from_euler(euler_angles) *
           scaling_transform(scale.cwiseProduct(mirror));
}

double rotation_difference_about_z(const Vec3d& from, const Vec3d& to) {
    // Multiplies the target rotation by the inverse of the source one, which is why the angles are
    // negated and their order reversed.
    const Eigen::Quaterniond q = euler_quaternion(to) *
                                 Eigen::Quaterniond(Eigen::AngleAxisd(-from.x(), Vec3d::UnitX())) *
                                 Eigen::Quaterniond(Eigen::AngleAxisd(-from.y(), Vec3d::UnitY())) *
                                 Eigen::Quaterniond(Eigen::AngleAxisd(-from.z(), Vec3d::UnitZ()));
    const Eigen::AngleAxisd turn(q);
    // The angle is that of the whole relative rotation and the axis only supplies the sign, so the
    // value is a pure Z turn only if both placements tilt alike. Going from z = 0.5 to z = 0.2
    // gives an axis along -Z and a result of -0.3.
    return turn.axis().z() < 0. ? -turn.angle() : turn.angle();
}

namespace {

// atof without the locale: leading white space and a plus sign are allowed, and
// text that is not a number reads as 0.
double read_number(std::string_view piece) {
    size_t start = 0;
    while (start < piece.size() &&
           (piece[start] == ' ' || (piece[start] >= '\t' && piece[start] <= '\r')))
        ++start;
    piece.remove_prefix(start);
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    return parse_double_decimal_point(piece);
}

} // namespace

Transform3d transform3d_from_3mf_string(std::string_view text) {
    Transform3d out = Transform3d::Identity();
    if (text.empty())
        return out;
    std::vector<std::string_view> pieces;
    for (size_t start = 0;;) {
        // Splits at each single space, so a doubled or trailing space yields an extra empty piece.
        // Such a text has 17 pieces instead of 16 and gives the identity.
        const size_t space = text.find(' ', start);
        pieces.push_back(
            text.substr(start, space == std::string_view::npos ? space : space - start));
        if (space == std::string_view::npos)
            break;
        start = space + 1;
    }
    if (pieces.size() != 16)
        return out;
    // Piece 7 lands in row 1, column 3, the Y offset. The last row is also taken from the text as
    // it stands; transform3d_multiply is what resets it.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out.matrix()(row, column) = read_number(pieces[size_t(row * 4 + column)]);
    return out;
}

void simplify_polygons_with_tolerance(const Polygons& polygons, double tolerance, Polygons& out) {
    Polygons reduced;
    reduced.reserve(polygons.size());
    for (const Polygon& polygon : polygons) {
        Points closed = polygon.points;
        // Douglas-Peucker works on an open line and keeps both ends, so the first point is
        // repeated to include the closing edge. The repeated point is dropped again below, and the
        // polygon's first point survives even on a straight edge.
        if (!closed.empty())
            closed.push_back(closed.front());
        Points kept = reduce_points_douglas_peucker(closed, tolerance);
        if (!kept.empty())
            kept.pop_back();
        reduced.emplace_back(std::move(kept));
    }
    // out is written only after the input has been read in full, so both may be the same object.
    out = simplify_polygons(reduced, false);
}

} // namespace Plyvex
