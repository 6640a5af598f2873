/*
 * Turns painted pieces projected onto grid contours into contours split by colour, in two steps
 * run in order. merge_painted_lines sorts the pieces by contour, line and distance and removes
 * overlaps on each line. colour_contours relies on that order to walk a contour once, fills bare
 * stretches with colour 0 and ends by smoothing. Smoothing within a line may drop split points,
 * while smooth_contour_colours covers the whole contour and changes colours only. Lengths are in
 * scaled units, 100000 to 0.1 mm.
 */
#include "engine/multimaterial/ContourColouring.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <tuple>
#include <utility>

namespace Plyvex {
namespace {

// Gaps and snaps up to 0.1 mm; pieces up to 0.2 mm (within a line) or 0.5 mm
// (along the contour) are too short to keep their own colour.
constexpr double colouring_snap = 100000.;
constexpr double colouring_short_piece = 200000.00000000003;
constexpr double colouring_short_pair = 500000.;
constexpr double colouring_long_run = 100000.00000000001;

double piece_length(const ContourPiece& piece) {
    return distance(piece.line.a, piece.line.b);
}

// Measures distances from the start of the last kept piece, which works only for pieces sorted
// along the line; the group must hold at least one. Where colours overlap the earlier piece wins:
// colour 1 over 0 to 300000 and colour 2 over 200000 to 500000 leave colour 2 with 300000 to
// 500000.
std::vector<PaintedPiece> merge_on_contour_line(std::span<const PaintedPiece> group,
                                                const Line& contour_line) {
    std::vector<PaintedPiece> out{group.front()};
    for (const PaintedPiece& p : group.subspan(1)) {
        Line& last = out.back().projected_line;
        if (last.b == contour_line.b)
            break;
        const double length = distance(last.a, last.b);
        const double beyond = distance(p.projected_line.a, last.a) - length;
        const bool same = p.color == out.back().color;
        if (beyond >= 0) {
            if (same && beyond <= colouring_snap)
                last.b = p.projected_line.b;
            else
                out.push_back(p);
        } else if (distance(p.projected_line.b, last.a) > length) {
            if (same) {
                last.b = p.projected_line.b;
            } else {
                PaintedPiece rest = p;
                rest.projected_line.a = last.b;
                out.push_back(rest);
            }
        }
    }
    // Without this the coloured line could start or end just short of the contour line, since
    // colour_contour_line adds filler only for gaps over the snap distance.
    if (distance(out.front().projected_line.a, contour_line.a) <= colouring_snap)
        out.front().projected_line.a = contour_line.a;
    if (distance(out.back().projected_line.b, contour_line.b) <= colouring_snap)
        out.back().projected_line.b = contour_line.b;
    return out;
}

// The contour line from A to B split at the merged pieces on it.
ColouredContour colour_contour_line(const Line& contour_line,
                                    std::span<const PaintedPiece> pieces) {
    ColouredContour out;
    const Line& first = pieces.front().projected_line;
    if (distance(first.a, contour_line.a) > colouring_snap)
        out.push_back({Line(contour_line.a, first.a), 0});
    out.push_back({first, pieces.front().color});
    for (const PaintedPiece& p : pieces.subspan(1)) {
        ContourPiece& last = out.back();
        if (distance(p.projected_line.a, last.line.b) <= colouring_snap) {
            if (p.color == last.color) {
                last.line.b = p.projected_line.b;
                continue;
            }
            last.line.b = p.projected_line.a;
        } else {
            out.push_back({Line(last.line.b, p.projected_line.a), 0});
        }
        out.push_back({p.projected_line, p.color});
    }
    if (distance(out.back().line.b, contour_line.b) > colouring_snap)
        out.push_back({Line(out.back().line.b, contour_line.b), 0});
    // Colour 0 counts here too, so a painted speck of 0.2 mm or less between two bare pieces is
    // wiped. The pass reads colours it has already changed, and the equal neighbours it leaves are
    // joined below.
    for (size_t j = 2; j < out.size(); ++j)
        if (out[j - 2].color == out[j].color && out[j - 1].color != out[j].color &&
            piece_length(out[j - 1]) <= colouring_short_piece)
            out[j - 1].color = out[j - 2].color;
    ColouredContour joined;
    for (const ContourPiece& piece : out) {
        if (!joined.empty() && joined.back().color == piece.color)
            joined.back().line.b = piece.line.b;
        else
            joined.push_back(piece);
    }
    if (joined.size() >= 2 && joined[0].color != joined[1].color &&
        piece_length(joined[0]) <= colouring_short_piece) {
        joined[1].line.a = joined[0].line.a;
        joined.erase(joined.begin());
    }
    // Counted after the first piece may have gone, so at least one piece remains. On a line with
    // 150000 of colour 1 and then 150000 of colour 2, the first piece joins colour 2 and the tail
    // test no longer applies.
    const size_t n = joined.size();
    if (n >= 2 && joined[n - 2].color != joined[n - 1].color &&
        piece_length(joined[n - 1]) <= colouring_short_piece) {
        joined[n - 2].line.b = joined[n - 1].line.b;
        joined.pop_back();
    }
    return joined;
}

ColouredContour colour_contour(const GridContour& contour,
                               const std::vector<PaintedPiece>& merged) {
    const std::vector<Line> lines = contour_lines(contour);
    ColouredContour out;
    const auto plain = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < lines.size(); ++k)
            out.push_back({lines[k], 0});
    };
    if (lines.empty())
        return out;
    if (merged.empty()) {
        plain(0, lines.size());
        return out;
    }
    plain(0, size_t(merged.front().line_idx));
    for (size_t i = 0; i < merged.size();) {
        size_t end = i;
        while (end < merged.size() && merged[end].line_idx == merged[i].line_idx)
            ++end;
        const size_t line = size_t(merged[i].line_idx);
        if (line < lines.size()) {
            ColouredContour pieces =
                colour_contour_line(lines[line], std::span(merged).subspan(i, end - i));
            out.insert(out.end(), pieces.begin(), pieces.end());
        }
        plain(line + 1, end < merged.size() ? size_t(merged[end].line_idx) : lines.size());
        i = end;
    }
    smooth_contour_colours(out);
    return out;
}

} // namespace

std::vector<Line> contour_lines(const GridContour& contour) {
    std::vector<Line> lines;
    const size_t n = contour.num_points() == 0 ? 0 : contour.num_segments();
    if (n <= 2)
        return lines;
    lines.reserve(n);
    for (size_t k = 0; k < n; ++k)
        lines.emplace_back(contour.point(k), contour.segment_end(k));
    return lines;
}

std::vector<std::vector<PaintedPiece>> merge_painted_lines(const std::vector<GridContour>& contours,
                                                           std::vector<PaintedPiece>& pieces) {
    // Each piece's key is worked out once, not at every comparison; the keys
    // sort beside the pieces' places, and the pieces follow in that order.
    using Key = std::tuple<uint64_t, uint64_t, double, double>;
    std::vector<std::pair<Key, uint32_t>> keyed;
    keyed.reserve(pieces.size());
    for (size_t k = 0; k < pieces.size(); ++k) {
        const PaintedPiece& p = pieces[k];
        const Point& start = contours[p.contour_idx].point(p.line_idx);
        // Equal starts are settled by length, shorter piece first, which decides what survives:
        // from one start, colour 1 up to 200000 and colour 2 up to 500000 leave colour 2 the
        // stretch past 200000, whereas the longer one first would swallow the shorter. Squared
        // distances give the same order without roots.
        keyed.emplace_back(Key(p.contour_idx, p.line_idx,
                               squared_distance(p.projected_line.a, start),
                               squared_distance(p.projected_line.a, p.projected_line.b)),
                           uint32_t(k));
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& l, const auto& r) { return l.first < r.first; });
    {
        std::vector<PaintedPiece> sorted;
        sorted.reserve(pieces.size());
        for (const auto& entry : keyed)
            sorted.push_back(pieces[entry.second]);
        pieces = std::move(sorted);
    }
    std::vector<std::vector<PaintedPiece>> merged(contours.size());
    for (size_t i = 0; i < pieces.size();) {
        size_t end = i;
        while (end < pieces.size() && pieces[end].contour_idx == pieces[i].contour_idx &&
               pieces[end].line_idx == pieces[i].line_idx)
            ++end;
        const GridContour& contour = contours[pieces[i].contour_idx];
        const Line line(contour.point(pieces[i].line_idx), contour.segment_end(pieces[i].line_idx));
        std::vector<PaintedPiece> on_line =
            merge_on_contour_line(std::span(pieces).subspan(i, end - i), line);
        std::vector<PaintedPiece>& target = merged[pieces[i].contour_idx];
        target.insert(target.end(), on_line.begin(), on_line.end());
        i = end;
    }
    return merged;
}

std::vector<ColouredContour> colour_contours(const std::vector<GridContour>& contours,
                                             const std::vector<std::vector<PaintedPiece>>& merged) {
    std::vector<ColouredContour> out;
    out.reserve(contours.size());
    for (size_t c = 0; c < contours.size(); ++c)
        out.push_back(colour_contour(contours[c],
                                     c < merged.size() ? merged[c] : std::vector<PaintedPiece>()));
    return out;
}

// Starts right after the first colour change, so a run crossing the end of the list comes out
// whole. Colours 1 1 2 2 1 first change after index 1, so the walk starts at 2 and gives (2, 3)
// and (4, 1). An empty contour has no runs.
std::vector<std::pair<size_t, size_t>> colour_runs(const ColouredContour& contour) {
    std::vector<std::pair<size_t, size_t>> runs;
    const size_t n = contour.size();
    if (n == 0)
        return runs;
    size_t change = n;
    for (size_t i = 0; i + 1 < n; ++i)
        if (contour[i + 1].color != contour[i].color) {
            change = i;
            break;
        }
    if (change == n) {
        runs.emplace_back(0, n - 1);
        return runs;
    }
    const size_t start = (change + 1) % n;
    size_t run_start = start;
    size_t previous = start;
    for (size_t step = 1; step < n; ++step) {
        const size_t k = (start + step) % n;
        if (contour[k].color != contour[previous].color) {
            runs.emplace_back(run_start, previous);
            run_start = k;
        }
        previous = k;
    }
    runs.emplace_back(run_start, previous);
    return runs;
}

// Tests for the end after adding, because a wrapped run has its first index above its last and a
// run of one line has them equal. Both indices must lie within the contour.
double run_length(const ColouredContour& contour, const std::pair<size_t, size_t>& run) {
    double length = 0;
    for (size_t k = run.first;; k = (k + 1) % contour.size()) {
        length += piece_length(contour[k]);
        if (k == run.second)
            break;
    }
    return length;
}

// The first two passes compare lines in list order and close gaps inside painted colours; the
// three after them work on cyclic runs, so they also reach across the closing point. Runs are
// found again before each of those, since the pass before may have merged some.
void smooth_contour_colours(ColouredContour& contour) {
    const size_t n = contour.size();
    const auto colour = [&](size_t k) { return contour[k].color; };
    for (size_t j = 2; j < n; ++j)
        if (colour(j - 2) == colour(j) && colour(j) >= 1 && colour(j - 1) != colour(j) &&
            piece_length(contour[j - 1]) <= colouring_short_pair)
            contour[j - 1].color = colour(j - 2);
    // Two pieces are judged by their sum: 200000 of colour 0 and 250000 of colour 2 between lines
    // of colour 1 make 450000, so both turn to 1.
    for (size_t j = 3; j < n; ++j) {
        const int32_t c = colour(j - 3);
        if (c == colour(j) && c >= 1 && !(colour(j - 2) == c && colour(j - 1) == c) &&
            piece_length(contour[j - 2]) + piece_length(contour[j - 1]) <= colouring_short_pair) {
            contour[j - 2].color = c;
            contour[j - 1].color = c;
        }
    }
    const auto paint_run = [&](const std::pair<size_t, size_t>& run, int32_t c) {
        for (size_t k = run.first;; k = (k + 1) % n) {
            contour[k].color = c;
            if (k == run.second)
                break;
        }
    };
    std::vector<std::pair<size_t, size_t>> runs = colour_runs(contour);
    // Colours are read live, but lengths are those of the runs as found. With colour 1 over
    // 1000000, then 2 over 80000 and 3 over 90000, the 80000 turns to 1 but is itself too short to
    // pass that on to the 90000.
    if (runs.size() >= 2)
        for (size_t r = 0; r < runs.size(); ++r) {
            const auto& next = runs[(r + 1) % runs.size()];
            const int32_t c = colour(runs[r].first);
            if (c != colour(next.first) && run_length(contour, runs[r]) >= colouring_long_run &&
                run_length(contour, next) <= colouring_short_piece)
                paint_run(next, c);
        }
    runs = colour_runs(contour);
    // Only paint spreads here, and with no least length, so even a short painted run takes over a
    // short run after it.
    if (runs.size() >= 2)
        for (size_t r = 0; r < runs.size(); ++r) {
            const auto& next = runs[(r + 1) % runs.size()];
            const int32_t c = colour(runs[r].first);
            if (c >= 1 && colour(next.first) != c &&
                run_length(contour, next) <= colouring_short_piece)
                paint_run(next, c);
        }
    runs = colour_runs(contour);
    // With two runs `after` would be the starting run itself, and a second colour of up to 0.5 mm
    // would vanish; three is the least at which it is another stretch.
    if (runs.size() >= 3)
        for (size_t r = 0; r < runs.size(); ++r) {
            const auto& next = runs[(r + 1) % runs.size()];
            const auto& after = runs[(r + 2) % runs.size()];
            const int32_t c = colour(runs[r].first);
            if (c >= 1 && colour(after.first) == c && colour(next.first) != c &&
                run_length(contour, next) <= colouring_short_pair)
                paint_run(next, c);
        }
}

} // namespace Plyvex
