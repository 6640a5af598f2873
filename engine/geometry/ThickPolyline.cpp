/*
 * Keeps the width list in step with the points: segment i owns entries 2i and 2i + 1, so reversing
 * or rotating the points must move the widths alike.
 */
#include "engine/geometry/ThickPolyline.hpp"

#include "engine/geometry/AppendMoving.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <iterator>
#include <string>

namespace Plyvex {

ThickLines ThickPolyline::thicklines() const {
    ThickLines lines;
    // Returning here also keeps the unsigned subtraction below from wrapping on an empty chain.
    if (points.size() < 2)
        return lines;
    const size_t segments = points.size() - 1;
    if (width.size() < 2 * segments)
        throw InvalidArgument("Thick polyline of " + std::to_string(segments) +
                              " segments has only " + std::to_string(width.size()) + " widths");
    lines.reserve(segments);
    for (size_t i = 0; i < segments; ++i)
        lines.push_back({points[i], points[i + 1], width[2 * i], width[2 * i + 1]});
    return lines;
}

void ThickPolyline::reverse() {
    reverse_direction();
    // One full reversal swaps both segment order and ends: 1, 2, 3, 4 becomes 4, 3, 2, 1.
    std::reverse(width.begin(), width.end());
    std::swap(endpoints.first, endpoints.second);
}

void ThickPolyline::start_at_index(int32_t index) {
    const size_t n = points.size();
    // The index tests come first, so an empty chain returns before front() is read.
    if (index <= 0 || size_t(index) + 1 >= n || points.front() != points.back() ||
        width.size() != 2 * (n - 1) || width.front() != width.back())
        return;
    // The repeated closing point is dropped for the rotation: A B C A at index 1 becomes B C A B.
    points.pop_back();
    std::rotate(points.begin(), points.begin() + index, points.end());
    std::rotate(width.begin(), width.begin() + 2 * index, width.end());
    points.push_back(points.front());
    // Spans cannot follow a rotation of the points.
    fitting.clear();
}

void chain_thick_polylines(ThickPolylines& polylines) {
    Points first_points;
    first_points.reserve(polylines.size());
    // An empty polyline contributes a default point, which keeps indices aligned with the list.
    for (const ThickPolyline& t : polylines)
        first_points.push_back(t.points.empty() ? Point() : t.points.front());
    ThickPolylines ordered;
    ordered.reserve(polylines.size());
    for (size_t i : order_points_by_chaining(first_points))
        ordered.push_back(polylines[i]);
    polylines = std::move(ordered);
}

void append_thick_polylines_moving(ThickPolylines& destination, ThickPolylines&& source) {
    append_moving(destination, source);
}

} // namespace Plyvex
