// Corner reduction of one closed integer path, in exact integer arithmetic.
#include <cstdint>

#include "facetweave/PolygonRef.h"

namespace facetweave {

namespace {

using Wide = __int128;

Wide crossOf(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
    return Wide(a.X) * b.Y - Wide(a.Y) * b.X;
}

Wide lengthSq(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
    const Wide dx = Wide(a.X) - b.X;
    const Wide dy = Wide(a.Y) - b.Y;
    return dx * dx + dy * dy;
}

// Squares of doubled areas pass 64 bits on paths a few metres wide in these
// units, and 128 bits near the clipper's coordinate range: there the quotient
// is taken in long double, far past any threshold it is compared with.
Wide squareOver(Wide v, Wide divisor) {
    if (v < 0) {
        v = -v;
    }
    if (v < (Wide(1) << 62)) {
        return v * v / divisor;
    }
    const long double q = static_cast<long double>(v) * static_cast<long double>(v) /
                          static_cast<long double>(divisor);
    constexpr long double limit = 0x1p125L;
    return q >= limit ? Wide(1) << 125 : static_cast<Wide>(q);
}

} // namespace

void PolygonRef::simplify(std::int64_t minSegmentLengthSq, std::int64_t maxDeviationSq) {
    ClipperLib::Path& path = *mutable_;
    const std::size_t n = path.size();
    if (n < 3) {
        path.clear();
        return;
    }
    if (n == 3) {
        return;
    }
    ClipperLib::Path kept;
    kept.reserve(n);
    ClipperLib::IntPoint prev = path.back();
    Wide area = crossOf(path.back(), path.front());
    for (std::size_t i = 1; i <= n; ++i) {
        const ClipperLib::IntPoint current = path[i - 1];
        const ClipperLib::IntPoint next = i < n ? path[i] : (kept.size() >= 2 ? kept[0] : path[0]);
        area += crossOf(current, next);
        const Wide base = lengthSq(next, prev);
        if (base == 0) {
            continue;
        }
        const Wide heightSq = squareOver(area + crossOf(next, prev), base);
        const Wide offLine = crossOf(ClipperLib::IntPoint(next.X - prev.X, next.Y - prev.Y),
                                     ClipperLib::IntPoint(current.X - prev.X, current.Y - prev.Y));
        if (heightSq <= 400 && squareOver(offLine, base) < 401) {
            continue;
        }
        if (lengthSq(current, prev) >= minSegmentLengthSq ||
            lengthSq(current, next) >= minSegmentLengthSq || heightSq > maxDeviationSq) {
            kept.push_back(current);
            prev = current;
            area = crossOf(current, next);
        }
    }
    path = std::move(kept);
}

} // namespace facetweave
