// Closing the open pieces of one resin layer by linking and by running along
// existing outlines.
#include "facetweave/SlicerLayer.h"

#include <cmath>
#include <limits>
#include <unordered_map>

namespace facetweave {

namespace {

using ClipperLib::IntPoint;
using ClipperLib::Path;

// Squared lengths are taken in 128 bits: two coordinates near the clipper's
// range would overflow 64.
using Wide = __int128;

Wide stitchDist2(const IntPoint& a, const IntPoint& b) {
    // One operand is widened before the subtraction, so the difference itself cannot overflow
    // either.
    const Wide dx = Wide(a.X) - b.X;
    const Wide dy = Wide(a.Y) - b.Y;
    return dx * dx + dy * dy;
}

// The root is cut to a whole number: a step of (1, 1) has length 1.
std::int64_t truncatedDistance(const IntPoint& a, const IntPoint& b) {
    return static_cast<std::int64_t>(std::sqrt(static_cast<double>(stitchDist2(a, b))));
}

// The end point of a piece, with the piece's index in the open list.
struct StitchGridVal {
    std::uint32_t piece = 0;
    IntPoint point;
};

// Terminus points bucketed by cell; a cell's entries keep insertion order.
class TerminusGrid {
public:
    // A cell size of zero or less becomes 1, as the size is used as a divisor.
    explicit TerminusGrid(std::int64_t cell) : cell_(cell > 0 ? cell : 1) {}

    void insert(const StitchGridVal& v) {
        // Division truncates toward zero, so with a cell of 10 everything from -9 to 9 falls in
        // cell 0. The query divides the same way and therefore still finds these points.
        cells_[key(v.point.X / cell_, v.point.Y / cell_)].push_back(v);
    }

    // Every entry of the cells the box [p - r, p + r] touches, row by row.
    void query(const IntPoint& p, std::int64_t r, std::vector<StitchGridVal>& out) const {
        // The result can hold points farther away than r, as whole cells are returned; the caller
        // has to check the distance.
        out.clear();
        const std::int64_t x0 = (p.X - r) / cell_, x1 = (p.X + r) / cell_;
        const std::int64_t y0 = (p.Y - r) / cell_, y1 = (p.Y + r) / cell_;
        for (std::int64_t y = y0; y <= y1; ++y) {
            for (std::int64_t x = x0; x <= x1; ++x) {
                const auto it = cells_.find(key(x, y));
                if (it != cells_.end()) {
                    out.insert(out.end(), it->second.begin(), it->second.end());
                }
            }
        }
    }

private:
    struct Cell {
        std::int64_t x, y;
        bool operator==(const Cell&) const = default;
    };
    // Collisions cost only time, because equality compares both cell coordinates.
    struct CellHash {
        std::size_t operator()(const Cell& c) const {
            return std::hash<std::int64_t>()(c.x * 73856093 ^ c.y * 19349663);
        }
    };
    static Cell key(std::int64_t x, std::int64_t y) { return {x, y}; }

    std::int64_t cell_;
    std::unordered_map<Cell, std::vector<StitchGridVal>, CellHash> cells_;
};

constexpr std::size_t kNoTerminus = std::numeric_limits<std::size_t>::max();

// Copies points from the first index up to but not including the second, wrapping at the end: with
// 5 points, 3 to 1 gives 3, 4, 0. Equal indices give nothing, and the outline must not be empty.
void appendRange(const Path& outline, std::size_t from, std::size_t to, Path& out) {
    const std::size_t n = outline.size();
    for (std::size_t k = from % n; k != to % n; k = (k + 1) % n) {
        out.push_back(outline[k]);
    }
}

} // namespace

// Orders a behind b when it is longer, so the shortest stitch is on top of the queue. Ties go to
// the lower terminus numbers, which makes the linking order repeatable.
bool SlicerLayer::StitchAfter::operator()(const PossibleStitch& a, const PossibleStitch& b) const {
    if (a.dist2 != b.dist2) {
        return a.dist2 > b.dist2;
    }
    if (a.terminus0 != b.terminus0) {
        return a.terminus0 > b.terminus0;
    }
    return a.terminus1 > b.terminus1;
}

// Collects pairs of a piece's end and a piece's start less than maxDistance apart, including both
// ends of the same piece. Terminus 2i is the start of piece i and 2i + 1 its end. The squared
// length must fit 64 bits, which holds for a maxDistance up to 3037000499.
SlicerLayer::StitchQueue SlicerLayer::findPossibleStitches(const Polygons& open,
                                                           std::int64_t maxDistance,
                                                           std::int64_t cellSize,
                                                           bool /*allowReverse*/) const {
    // Both callers link ends to starts only; reversed links are never asked for.
    StitchQueue queue;
    TerminusGrid grid(cellSize);
    const ClipperLib::Paths& pieces = open.paths();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].empty()) {
            grid.insert({static_cast<std::uint32_t>(i), pieces[i].back()});
        }
    }
    const Wide limit = Wide(maxDistance) * maxDistance;
    std::vector<StitchGridVal> found;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].empty()) {
            continue;
        }
        grid.query(pieces[i].front(), maxDistance, found);
        for (const StitchGridVal& v : found) {
            const Wide d2 = stitchDist2(pieces[i].front(), v.point);
            if (d2 < limit) {
                queue.push({static_cast<std::int64_t>(d2), 2 * std::int64_t(v.piece) + 1,
                            2 * std::int64_t(i)});
            }
        }
    }
    return queue;
}

// Takes stitches from the shortest up, appending one piece to another or, when both ends belong to
// the same piece, moving it to the polygons. Pieces used up stay in the list as empty paths.
void SlicerLayer::linkPolylineEnds(Polygons& open, std::int64_t maxDistance,
                                   std::int64_t cellSize) {
    StitchQueue queue = findPossibleStitches(open, maxDistance, cellSize, false);
    ClipperLib::Paths& pieces = open.paths();
    const std::size_t termini = 2 * pieces.size();
    // Queued stitches name termini by their original numbers, while joins move them. These two
    // maps translate both ways; kNoTerminus marks a terminus that is already joined.
    std::vector<std::size_t> oldToCurrent(termini), currentToOld(termini);
    for (std::size_t t = 0; t < termini; ++t) {
        oldToCurrent[t] = currentToOld[t] = t;
    }
    const auto forget = [&](std::size_t current) {
        if (currentToOld[current] != kNoTerminus) {
            oldToCurrent[currentToOld[current]] = kNoTerminus;
        }
        currentToOld[current] = kNoTerminus;
    };
    for (; !queue.empty(); queue.pop()) {
        const PossibleStitch s = queue.top();
        const std::size_t end = oldToCurrent[static_cast<std::size_t>(s.terminus0)];
        const std::size_t start = oldToCurrent[static_cast<std::size_t>(s.terminus1)];
        if (end == kNoTerminus || start == kNoTerminus) {
            continue;
        }
        const std::size_t p = end / 2;
        const std::size_t q = start / 2;
        // The piece's own end meets its start. Both termini are retired, so later stitches naming
        // them are skipped.
        if (p == q) {
            polygons.add(std::move(pieces[p]));
            pieces[p].clear();
            forget(2 * p);
            forget(2 * p + 1);
            continue;
        }
        pieces[p].insert(pieces[p].end(), pieces[q].begin(), pieces[q].end());
        pieces[q].clear();
        // The far end of q is now the end of p. With pieces 0 and 1 joined, old terminus 3 maps to
        // 1, and a later stitch from 3 to 0 finds piece 0 at both ends and closes it. The old
        // number must be read before the entries are cleared.
        const std::size_t qEndOld = currentToOld[2 * q + 1];
        forget(2 * p + 1);
        forget(2 * q);
        currentToOld[2 * q + 1] = kNoTerminus;
        if (qEndOld != kNoTerminus) {
            oldToCurrent[qEndOld] = 2 * p + 1;
            currentToOld[2 * p + 1] = qEndOld;
        }
    }
}

// Returns the first edge in scan order that passes within 100 units of p, not the closest one. The
// pair holds the outline and the index of the edge's end point; index 0 is the edge from the last
// point to the first.
std::optional<std::pair<std::size_t, std::size_t>>
SlicerLayer::nearestPolygonEdge(const IntPoint& p) const {
    const ClipperLib::Paths& outlines = polygons.paths();
    for (std::size_t o = 0; o < outlines.size(); ++o) {
        const Path& outline = outlines[o];
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const IntPoint& p0 = outline[i == 0 ? outline.size() - 1 : i - 1];
            const IntPoint& p1 = outline[i];
            const std::int64_t length = truncatedDistance(p0, p1);
            // Also keeps the divisions by length below from dividing by zero.
            if (length <= 1) {
                continue;
            }
            const Wide ex = Wide(p1.X) - p0.X, ey = Wide(p1.Y) - p0.Y;
            // Position of the foot along the edge in units. For the edge (0, 0) to (1000, 0) and p
            // = (400, 60), t is 400 and the foot (400, 0) lies 60 away, so the edge is taken.
            const Wide t = (ex * (Wide(p.X) - p0.X) + ey * (Wide(p.Y) - p0.Y)) / length;
            if (t < 0 || t > length) {
                continue;
            }
            const IntPoint foot(static_cast<ClipperLib::cInt>(p0.X + ex * t / length),
                                static_cast<ClipperLib::cInt>(p0.Y + ey * t / length));
            if (std::llabs(foot.X - p.X) <= 100 && std::llabs(foot.Y - p.Y) <= 100 &&
                stitchDist2(foot, p) <= 10000) {
                return std::make_pair(o, i);
            }
        }
    }
    return std::nullopt;
}

// Measures the shorter way along one outline between p0 and p1. Both points must lie by the same
// outline, otherwise the result stays as initialised.
SlicerLayer::GapClosure SlicerLayer::gapClosure(const IntPoint& p0, const IntPoint& p1) const {
    GapClosure result;
    const auto e0 = nearestPolygonEdge(p0);
    if (!e0) {
        return result;
    }
    const auto e1 = nearestPolygonEdge(p1);
    if (!e1 || e1->first != e0->first) {
        return result;
    }
    result.polygon = e0->first;
    result.pointA = e0->second;
    result.pointB = e1->second;
    // Both points lie by the same edge, so they are joined straight and no outline points are
    // needed.
    if (result.pointA == result.pointB) {
        result.length = truncatedDistance(p0, p1);
        result.forward = true;
        return result;
    }
    const Path& outline = polygons.paths()[result.polygon];
    const std::size_t n = outline.size();
    const std::size_t a = result.pointA, b = result.pointB;
    const auto along = [&](std::size_t from, std::size_t to) {
        std::int64_t sum = 0;
        for (std::size_t k = from; k != to; k = (k + 1) % n) {
            sum += truncatedDistance(outline[k], outline[(k + 1) % n]);
        }
        return sum;
    };
    // The indices name edge end points, so the forward way runs from a to the point before b and
    // the backward way from b to the point before a. With 4 points, a = 1 and b = 3, forward
    // passes 1 and 2, backward 3 and 0.
    const std::size_t bBefore = (b + n - 1) % n, aBefore = (a + n - 1) % n;
    const std::int64_t forward = truncatedDistance(outline[a], p0) + along(a, bBefore) +
                                 truncatedDistance(outline[bBefore], p1);
    const std::int64_t backward = truncatedDistance(outline[b], p1) + along(b, aBefore) +
                                  truncatedDistance(outline[aBefore], p0);
    result.forward = forward < backward;
    result.length = result.forward ? forward : backward;
    return result;
}

// Each round measures every pair of a piece's start and a piece's end anew, then closes the
// shortest gap. Outlines added in one round can carry gaps in the next, so results cannot be kept
// between rounds.
void SlicerLayer::closeGapsAlongPolygons(Polygons& open) {
    ClipperLib::Paths& pieces = open.paths();
    for (;;) {
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        GapClosure chosen;
        std::size_t pieceA = 0, pieceB = 0;
        const auto consider = [&](std::size_t a, std::size_t b) {
            const GapClosure c = gapClosure(pieces[a].front(), pieces[b].back());
            if (c.length > 0 && c.length < best) {
                best = c.length;
                chosen = c;
                pieceA = a;
                pieceB = b;
            }
        };
        for (std::size_t a = 0; a < pieces.size(); ++a) {
            if (pieces[a].empty()) {
                continue;
            }
            consider(a, a);
            for (std::size_t b = 0; b < pieces.size(); ++b) {
                if (b != a && !pieces[b].empty()) {
                    consider(a, b);
                }
            }
        }
        if (chosen.length < 0) {
            return;
        }
        const Path outline = polygons.paths()[chosen.polygon];
        Path& a = pieces[pieceA];
        const bool samePoint = chosen.pointA == chosen.pointB;
        if (pieceA == pieceB) {
            Path closed;
            if (samePoint) {
                closed = a;
            } else if (chosen.forward) {
                // The forward way leads from the piece's start to its end, so the piece follows
                // reversed to come back to its start.
                appendRange(outline, chosen.pointA, chosen.pointB, closed);
                closed.insert(closed.end(), a.rbegin(), a.rend());
            } else {
                closed = a;
                // The backward way already leads from the piece's end to its start, so the piece
                // keeps its order.
                appendRange(outline, chosen.pointB, chosen.pointA, closed);
            }
            polygons.add(std::move(closed));
        } else {
            // A's first point lies by outline point A, B's last point by B:
            // either way round the outline arrives at A's first point, so A
            // follows in its own order.
            Path& b = pieces[pieceB];
            // The forward way runs from A to B but is needed from B's end to A's start, hence the
            // reversal: points 1, 2 are appended as 2, 1.
            if (!samePoint && chosen.forward) {
                Path way;
                appendRange(outline, chosen.pointA, chosen.pointB, way);
                b.insert(b.end(), way.rbegin(), way.rend());
            } else if (!samePoint) {
                appendRange(outline, chosen.pointB, chosen.pointA, b);
            }
            b.insert(b.end(), a.begin(), a.end());
        }
        // The piece is used up in both cases. Each round empties one, which is why the loop ends.
        a.clear();
    }
}

} // namespace facetweave
