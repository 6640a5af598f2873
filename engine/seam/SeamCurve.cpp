/*
 * Fits x and y of a seam string as B-splines of z and evaluates the result. fit_seam_curve builds
 * one matrix row per observation and solves for the control points; SeamCurve::evaluate sums those
 * points with kernel weights. Both use for_each_knot, so a height is spread over the knots in the
 * same way in each.
 */
#include "engine/seam/SeamCurve.hpp"

#include <Eigen/QR>

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// The uniform cubic B-spline kernel at distance s >= 0 (in knot spacings).
float bspline_kernel(float s) {
    if (s >= 2)
        return 0;
    if (s <= 1)
        return 2.f / 3.f - s * s + s * s * s / 2.f;
    const float u = s - 1;
    return 1.f / 6.f - u / 2.f + u * u / 2.f - u * u * u / 6.f;
}

// Calls add(column, weight) for the four knots around z.
template <class Add>
void for_each_knot(float z, float start_z, float segment_length, size_t count, const Add& add) {
    // A height a quarter into segment 2 has b = 2 and reaches knots 1 to 4, at distances 1.25,
    // 0.25, 0.75 and 1.75.
    const auto b = int64_t(std::floor((z - start_z) / segment_length));
    for (int64_t k = b - 1; k <= b + 2; ++k) {
        const float s = std::abs((float(k) * segment_length + start_z - z) / segment_length);
        // Several knots past an end can land on the same column, so callers must add the weights
        // up, not assign them.
        add(size_t(std::clamp<int64_t>(k, 0, int64_t(count) - 1)), bspline_kernel(s));
    }
}

} // namespace

Vec2f SeamCurve::evaluate(float z) const {
    Vec2f out = Vec2f::Zero();
    if (control_points.empty())
        return out;
    for_each_knot(z, start_z, segment_length, control_points.size(),
                  [&](size_t k, float w) { out += w * control_points[k]; });
    return out;
}

SeamCurve fit_seam_curve(const std::vector<Vec2f>& xy, const std::vector<float>& z,
                         const std::vector<float>& weights, size_t segments) {
    SeamCurve curve;
    const size_t n = xy.size();
    const size_t count = segments + 1;
    curve.start_z = z.front();
    curve.segment_length = (z.back() - z.front()) / float(segments);
    // The negated test also catches a NaN spacing.
    if (!(curve.segment_length > 0))
        return curve;
    Eigen::MatrixXf a = Eigen::MatrixXf::Zero(Eigen::Index(n), Eigen::Index(count));
    Eigen::VectorXf rx(n), ry(n);
    for (size_t i = 0; i < n; ++i) {
        // Row and right-hand side are scaled by the root, so the squared error counts with the
        // full weight.
        const float root = std::sqrt(weights[i]);
        for_each_knot(z[i], curve.start_z, curve.segment_length, count,
                      [&](size_t k, float w) { a(Eigen::Index(i), Eigen::Index(k)) += w * root; });
        rx(Eigen::Index(i)) = root * xy[i].x();
        ry(Eigen::Index(i)) = root * xy[i].y();
    }
    const Eigen::FullPivHouseholderQR<Eigen::MatrixXf> qr(a);
    const Eigen::VectorXf sx = qr.solve(rx);
    const Eigen::VectorXf sy = qr.solve(ry);
    curve.control_points.resize(count);
    for (size_t k = 0; k < count; ++k)
        curve.control_points[k] = Vec2f(sx(Eigen::Index(k)), sy(Eigen::Index(k)));
    return curve;
}

} // namespace Plyvex
