/*
 * Indexes both ends of each non-empty line in a grid, then grows a chain from each line not yet
 * used. A chain is extended at its back, then reversed and extended at its other end, unless it
 * closes first. The processed flags, shared by all chains, keep a piece from being used twice;
 * input lines are copied, not changed.
 */
#include "engine/walls/arachne/PolylineJoiner.hpp"

#include "engine/walls/arachne/CellGrid.hpp"

#include <algorithm>
#include <limits>

namespace Plyvex::Arachne {

namespace {

// Names an end by index into the caller's lines, so that vector must stay alive and unchanged
// while the grid is in use.
struct LineEnd {
    const VariableWidthLines* lines = nullptr;
    uint32_t line = 0;
    uint32_t junction = 0;
};

struct LineEndPoint {
    Point operator()(const LineEnd& e) const {
        return (*e.lines)[e.line].junctions[e.junction].point;
    }
};

int64_t squared_length(const Point& a, const Point& b) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    return dx * dx + dy * dy;
}

} // namespace

void PolylineJoiner::join(const VariableWidthLines& lines, VariableWidthLines& out_lines,
                          VariableWidthLines& out_loops, int32_t max_stitch, int32_t snap) {
    if (lines.empty())
        return;
    const int64_t m = max_stitch, s = snap;
    std::vector<LineEnd> ends;
    ends.reserve(2 * lines.size());
    for (uint32_t i = 0; i < lines.size(); ++i)
        if (!lines[i].junctions.empty()) {
            ends.push_back({&lines, i, 0});
            ends.push_back({&lines, i, uint32_t(lines[i].junctions.size() - 1)});
        }
    const PointBucketGrid<LineEnd, LineEndPoint> grid(max_stitch, ends);
    std::vector<bool> processed(lines.size(), false);

    for (uint32_t i = 0; i < lines.size(); ++i) {
        if (processed[i] || lines[i].junctions.empty())
            continue;
        processed[i] = true;
        bool should_close = lines[i].is_odd;
        ExtrusionLine chain = lines[i];
        bool closing = false;
        for (int pass = 0; pass < 2 && !closing; ++pass) {
            if (pass == 1)
                std::reverse(chain.junctions.begin(), chain.junctions.end());
            int64_t chain_length = chain.length();
            for (;;) {
                const Point from = chain.junctions.back().point;
                const LineEnd* best = nullptr;
                LineEnd best_end;
                // The limit exceeds the reach of a usual stitch, so the first acceptable end is
                // taken and later ones must be nearer.
                int64_t best_distance = std::numeric_limits<int32_t>::max();
                bool best_closes = false;
                grid.nearby(from, m, [&](const LineEnd& e) {
                    const ExtrusionLine& candidate = lines[e.line];
                    const Point q = candidate.junctions[e.junction].point;
                    int64_t d = truncated_distance(q, from);
                    if (d > m)
                        return true;
                    const bool closes = squared_length(q, chain.junctions.front().point) < s * s;
                    // Closing needs a length of at least three stitch distances and three
                    // junctions; otherwise a short chain would close on its own start. With
                    // max_stitch 100, a chain of 250 and a gap of 20 stay open.
                    if (closes) {
                        if (chain_length + d < 3 * m || chain.junctions.size() < 3)
                            return true;
                        // The bias of 10000 units makes an odd chain prefer closing and an even
                        // one prefer going on when distances are similar.
                        d += should_close ? -10000 : 10000;
                    } else if (processed[e.line]) {
                        return true;
                    }
                    // In the second pass the chain runs backward, so an even piece must join by
                    // its last junction to keep its direction once the chain is turned back.
                    const bool would_reverse = (e.junction != 0) != (pass == 1);
                    if (!candidate.is_odd && would_reverse)
                        return true;
                    if (candidate.is_odd != chain.is_odd)
                        return true;
                    if (d < best_distance) {
                        best_end = e;
                        best = &best_end;
                        best_distance = d;
                        best_closes = closes;
                    }
                    // Returning false ends the search: an end nearer than snap is good enough.
                    return d >= s;
                });
                if (best == nullptr)
                    break;
                if (best_closes) {
                    closing = true;
                    break;
                }
                const ExtrusionLine& piece = lines[best_end.line];
                const Point last = chain.junctions.back().point;
                // Ends within snap become one junction: the chain's last stays and the piece's
                // meeting junction is left out.
                const bool skip_meeting =
                    truncated_distance(last, piece.junctions[best_end.junction].point) < s;
                const size_t before = chain.junctions.size();
                if (best_end.junction == 0)
                    chain.junctions.insert(chain.junctions.end(),
                                           piece.junctions.begin() + (skip_meeting ? 1 : 0),
                                           piece.junctions.end());
                else
                    chain.junctions.insert(chain.junctions.end(),
                                           piece.junctions.rbegin() + (skip_meeting ? 1 : 0),
                                           piece.junctions.rend());
                // Starts at the first added junction, so the gap between chain and piece is
                // counted too.
                for (size_t k = std::max<size_t>(before, 1); k < chain.junctions.size(); ++k)
                    chain_length +=
                        truncated_distance(chain.junctions[k - 1].point, chain.junctions[k].point);
                // Odd pieces join only odd chains, so an odd chain loses its preference for
                // closing after its first join.
                should_close = should_close && !piece.is_odd;
                processed[best_end.line] = true;
            }
            if (closing) {
                // Undoes the reversal of the second pass, so the loop runs in the direction of its
                // starting line.
                if (pass == 1)
                    std::reverse(chain.junctions.begin(), chain.junctions.end());
                out_loops.push_back(std::move(chain));
            }
        }
        if (closing)
            continue;
        // Both passes have run, leaving the chain reversed. Even lines get their direction back;
        // odd ones may run either way.
        if (!lines[i].is_odd)
            std::reverse(chain.junctions.begin(), chain.junctions.end());
        out_lines.push_back(std::move(chain));
    }
}

} // namespace Plyvex::Arachne
