/*
 * Cuts linked scan lines into blocks of matching runs and turns an ordered list of blocks into
 * zig-zag polylines. A run is named by the crossing indices of its bottom and top, and the run and
 * overlap functions find these by following links on one line or to a neighbouring one.
 * split_pinched_spans inserts crossings and renumbers links, build_monotone_blocks then grows each
 * block to the right, and polylines_from_block_steps draws the blocks in the order given. Blocks
 * store crossing indices, so splitting has to come before building, and the crossings must not
 * move afterwards.
 */
#include "engine/fill/MonotoneBlocks.hpp"

#include "engine/fill/ScanGraph.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

using Crossings = std::vector<ScanCrossing>;

bool is(const Crossings& cs, int32_t i, CrossingKind kind) {
    return i >= 0 && size_t(i) < cs.size() && cs[size_t(i)].kind == kind;
}

const ScanCrossing& at(const Crossings& cs, int32_t i) {
    return cs[size_t(i)];
}

int32_t valid_up(const ScanCrossing& c) {
    return c.up_link_quality() == LinkQuality::Valid ? c.up_link() : -1;
}

int32_t valid_down(const ScanCrossing& c) {
    return c.down_link_quality() == LinkQuality::Valid ? c.down_link() : -1;
}

// The crossing lies on no contour, so contour and edge both hold the pinch marker. Links of -1
// with Invalid quality keep valid_up and valid_down from leading anywhere, and the PinchSplit kind
// keeps these links out of the renumbering.
ScanCrossing pinch_crossing(CrossingKind kind, int32_t y) {
    ScanCrossing c;
    c.contour = ScanCrossing::pinch;
    c.edge = ScanCrossing::pinch;
    c.y_num = y;
    c.y_den = 1;
    c.prev_link = -1;
    c.next_link = -1;
    c.kind = kind;
    c.prev_link_kind = LinkKind::PinchSplit;
    c.next_link_kind = LinkKind::PinchSplit;
    c.prev_link_quality = LinkQuality::Invalid;
    c.next_link_quality = LinkQuality::Invalid;
    return c;
}

int32_t renumbered(int32_t link, const std::vector<int32_t>& map) {
    return link < 0 ? link : map[size_t(link)];
}

// The end of a block's run from an inner low crossing s: below the outer
// high crossing that closes the span, continued along valid up links.
int32_t seed_end(const Crossings& cs, int32_t s) {
    const auto n = int32_t(cs.size());
    auto below_outer_high = [&](int32_t from) {
        int32_t i = from;
        while (i < n && cs[size_t(i)].kind != CrossingKind::OuterHigh)
            ++i;
        if (i >= n)
            return n - 1;
        // The inner crossing just below the outer one ends the span; without it the outer crossing
        // itself does. i - 1 exists because the search starts at index 1 or above.
        return cs[size_t(i - 1)].is_inner() ? i - 1 : i;
    };
    int32_t e = below_outer_high(s);
    for (int32_t up = valid_up(at(cs, e)); up > e; up = valid_up(at(cs, e)))
        e = below_outer_high(up);
    return e;
}

// Draws the steps with at most one path open, which is the last element of out while open_ is set.
// The path is carried from line to line and from block to block where a valid contour link joins
// them. Elsewhere its end moves out to the outer crossing, the path is closed, and the next line
// starts a new one.
class BlockPolylines {
public:
    BlockPolylines(const MonotoneBlocks& blocks, const OffsetSweepRegion& region,
                   const ScanLines& lines, Polylines& out)
        : blocks_(blocks), region_(region), lines_(lines), out_(out), first_(out.size()) {}

    void run(const BlockSteps& steps) {
        for (size_t s = 0; s < steps.size(); ++s) {
            const MonotoneBlock& b = blocks_[steps[s].block];
            const int32_t entry = steps[s].flipped ? b.first_end.high : b.first_end.low;
            if (open_ && s > 0)
                join_or_close(steps[s - 1], size_t(b.first_end.line), entry);
            walk_block(b, entry);
        }
        if (open_ && !steps.empty()) {
            const BlockStep& last = steps.back();
            const MonotoneBlock& b = blocks_[last.block];
            end_beyond(size_t(b.last_end.line), exit_of(b, last.flipped));
        }
    }

private:
    // Each line reverses the direction of travel, so an odd count leaves at the end opposite the
    // entry. Three lines entered low run up, down, up and leave high; two leave low again.
    // BlockLinkMatrix::measure applies the same rule and has to stay in step with this one.
    static int32_t exit_of(const MonotoneBlock& b, bool flipped) {
        return flipped == b.odd_lines ? b.last_end.low : b.last_end.high;
    }

    Point point(size_t l, int32_t c) const {
        return crossing_point(lines_[l], at(lines_[l].crossings, c));
    }

    // The contour vertices from crossing c of line l to crossing to of line
    // to_line, then that crossing's point.
    void walk_contour(size_t l, int32_t c, size_t to_line, int32_t to, bool forward) {
        const ScanCrossing& from = at(lines_[l].crossings, c);
        const ScanCrossing& target = at(lines_[to_line].crossings, to);
        const Polygon& contour = region_.contour(from.contour);
        Points& points = out_.back().points;
        if (forward)
            append_contour_forward(points, contour, from.edge, target.edge);
        else
            append_contour_backward(points, contour, from.edge, target.edge);
        points.push_back(point(to_line, to));
    }

    // Ends the open path on the outer crossing beyond c (below a low crossing,
    // above a high one).
    void end_beyond(size_t l, int32_t c) {
        const Crossings& cs = lines_[l].crossings;
        const int32_t outer = at(cs, c).is_low() ? c - 1 : c + 1;
        out_.back().points.back() = point(l, outer);
        close();
    }

    void join_or_close(const BlockStep& prev, size_t line, int32_t entry) {
        const MonotoneBlock& pb = blocks_[prev.block];
        const auto pl = size_t(pb.last_end.line);
        const int32_t c = exit_of(pb, prev.flipped);
        const ScanCrossing& exit = at(lines_[pl].crossings, c);
        // Only an exit linked exactly to the entry on the very next line is joined along the
        // contour. The ordering measures links under the same conditions, so a change here alone
        // would make its lengths disagree with the paths drawn.
        if (pl + 1 == line && exit.right_horizontal() == entry &&
            exit.next_link_quality == LinkQuality::Valid)
            walk_contour(pl, c, line, entry, exit.is_low());
        else
            end_beyond(pl, c);
    }

    void walk_block(const MonotoneBlock& b, int32_t entry) {
        auto l = size_t(b.first_end.line);
        int32_t c = entry;
        for (;;) {
            const Crossings& cs = lines_[l].crossings;
            const bool up = at(cs, c).is_low();
            // A new path starts on the outer crossing beside c. A path still open already ends at
            // c's point, put there by walk_contour, and the repeated point goes when the path is
            // closed.
            if (!open_) {
                out_.emplace_back();
                out_.back().append(point(l, up ? c - 1 : c + 1));
                open_ = true;
            } else {
                out_.back().append(point(l, c));
            }
            // r keeps the horizontal link farthest along the direction of travel: the largest one
            // met going up, the last one met going down. It stays -1 if nothing in the run leads
            // to the next line, and the walk of the block then ends.
            int32_t r = at(cs, c).right_horizontal();
            for (;;) {
                if (up) {
                    // The run ends at an inner high crossing with an outer high one directly
                    // above. The size check also stops the climb one short of the line's end, so
                    // that c + 1 is there for the outer point: with six crossings, a climb from 1
                    // stops at 4 at the latest.
                    do {
                        ++c;
                        r = std::max(r, at(cs, c).right_horizontal());
                    } while (size_t(c) + 2 < cs.size() &&
                             !(is(cs, c, CrossingKind::InnerHigh) &&
                               is(cs, c + 1, CrossingKind::OuterHigh)));
                } else {
                    do {
                        --c;
                        if (at(cs, c).right_horizontal() != -1)
                            r = at(cs, c).right_horizontal();
                    } while (c > 1 && !(is(cs, c, CrossingKind::InnerLow) &&
                                        is(cs, c - 1, CrossingKind::OuterLow)));
                }
                out_.back().append(point(l, c));
                const int32_t jump = up ? valid_up(at(cs, c)) : valid_down(at(cs, c));
                if (jump < 0)
                    break;
                const bool forward = up ? at(cs, c).prev_link_kind == LinkKind::Up
                                        : at(cs, c).next_link_kind == LinkKind::Down;
                walk_contour(l, c, l, jump, forward);
                c = jump;
            }
            // The path stays open here, because run decides whether it is linked to the next block
            // or closed.
            if (l == size_t(b.last_end.line) || r < 0)
                return;
            const ScanLine& next = lines_[l + 1];
            const int32_t target = up ? run_top(next, r) : run_bottom(next, r);
            const ScanCrossing& here = at(cs, c);
            if (here.right_horizontal() == target && here.next_link_quality == LinkQuality::Valid) {
                walk_contour(l, c, l + 1, target, here.is_low());
            } else {
                // The inner point just appended is replaced by the outer one, which lengthens the
                // line without adding a point.
                out_.back().points.back() = point(l, up ? c + 1 : c - 1);
                close();
            }
            c = target;
            ++l;
        }
    }

    // Drops a degenerate path, or joins it to the previous one when that ends
    // where it starts.
    void close() {
        open_ = false;
        Polyline& path = out_.back();
        path.drop_repeated_points();
        auto near = [](const Point& a, const Point& b) {
            return std::abs(int64_t(a.x) - b.x) <= 100 && std::abs(int64_t(a.y) - b.y) <= 100;
        };
        const size_t n = path.points.size();
        if (n < 2 || (n == 2 && near(path.points[0], path.points[1]))) {
            out_.pop_back();
            return;
        }
        // first_ is the number of polylines out held beforehand, so a path is joined only to one
        // drawn by this object.
        if (out_.size() - first_ < 2)
            return;
        Polyline& prev = out_[out_.size() - 2];
        if (!near(prev.points.back(), path.points.front()))
            return;
        const Point& a = prev.points.back();
        const Point& b = path.points.front();
        // Both ends merge into the point halfway: (1000, 200) and (1060, 240) give (1030, 220).
        // The sum is formed in 64 bits because two coordinates together can exceed 32. The first
        // point of path is then skipped, as the merged point replaces it.
        prev.points.back() =
            Point(int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2));
        prev.points.insert(prev.points.end(), path.points.begin() + 1, path.points.end());
        out_.pop_back();
    }

    const MonotoneBlocks& blocks_;
    const OffsetSweepRegion& region_;
    const ScanLines& lines_;
    Polylines& out_;
    const size_t first_;
    bool open_ = false;
};

} // namespace

int32_t run_top(const ScanLine& line, int32_t c) {
    const Crossings& cs = line.crossings;
    const auto n = int32_t(cs.size());
    for (int32_t i = c;;) {
        while (i < n && cs[size_t(i)].kind != CrossingKind::InnerHigh)
            ++i;
        if (i >= n)
            return n - 1;
        // An inner low crossing directly above means the run goes on. With outer low, inner low,
        // inner high, inner low, inner high, outer high at 0 to 5, a search from 1 passes 2 and 3
        // and returns 4, unless a valid up link leads further.
        if (is(cs, i + 1, CrossingKind::InnerLow)) {
            ++i;
            continue;
        }
        const int32_t up = valid_up(cs[size_t(i)]);
        // Only a jump to a higher index is taken, so i grows on every pass and the loop ends.
        if (up <= i)
            return i;
        i = up;
    }
}

int32_t run_bottom(const ScanLine& line, int32_t c) {
    const Crossings& cs = line.crossings;
    for (int32_t i = c;;) {
        while (i >= 0 && cs[size_t(i)].kind != CrossingKind::InnerLow)
            --i;
        if (i < 0)
            return 0;
        if (is(cs, i - 1, CrossingKind::InnerHigh)) {
            --i;
            continue;
        }
        const int32_t down = valid_down(cs[size_t(i)]);
        if (down < 0 || down >= i)
            return i;
        i = down;
    }
}

// The neighbouring line must exist: callers check this before asking, as line - 1 on the first
// line would wrap around. The first horizontal link met from below decides, and its target is then
// lowered to the bottom of the run it lies in.
int32_t block_overlap_bottom(const ScanLines& lines, size_t line, int32_t bottom, int32_t top,
                             bool next) {
    const Crossings& cs = lines[line].crossings;
    const ScanLine& other = lines[next ? line + 1 : line - 1];
    for (int32_t i = bottom; i <= top && size_t(i) < cs.size();) {
        const ScanCrossing& c = cs[size_t(i)];
        if (c.is_inner()) {
            const int32_t h = next ? c.right_horizontal() : c.left_horizontal();
            if (h >= 0)
                return run_bottom(other, h);
        }
        if (i == top)
            return -1;
        // At the top of one part of the run only a valid up link leads to the next part, since the
        // crossings in between are not part of this run. Without such a link nothing was touched.
        if (c.kind == CrossingKind::InnerHigh && !is(cs, i + 1, CrossingKind::InnerLow)) {
            const int32_t up = valid_up(c);
            if (up <= i)
                return -1;
            i = up;
        } else {
            ++i;
        }
    }
    return -1;
}

int32_t block_overlap_top(const ScanLines& lines, size_t line, int32_t bottom, int32_t top,
                          bool next) {
    const Crossings& cs = lines[line].crossings;
    const ScanLine& other = lines[next ? line + 1 : line - 1];
    for (int32_t i = top; i >= bottom && i >= 0;) {
        const ScanCrossing& c = cs[size_t(i)];
        if (c.is_inner()) {
            const int32_t h = next ? c.right_horizontal() : c.left_horizontal();
            if (h >= 0)
                return run_top(other, h);
        }
        if (i == bottom)
            return -1;
        if (c.kind == CrossingKind::InnerLow && !is(cs, i - 1, CrossingKind::InnerHigh)) {
            const int32_t down = valid_down(c);
            if (down < 0 || down >= i)
                return -1;
            i = down;
        } else {
            --i;
        }
    }
    return -1;
}

void split_pinched_spans(ScanLines& lines) {
    for (size_t l = 1; l < lines.size(); ++l) {
        Crossings& cs = lines[l].crossings;
        std::vector<size_t> pinches;
        for (size_t k = 1; k + 2 < cs.size(); k += 2) {
            // The crossings at k + 1 and k + 2 stay together when they link to each other: up link
            // 5 on crossing 4 and down link 4 on crossing 5 give 5 == 4 + 1. Where the numbers do
            // not match, the line is cut after k + 1.
            if (cs[k].kind != CrossingKind::OuterHigh && cs[k + 2].kind == CrossingKind::InnerLow &&
                cs[k + 1].up_link() != cs[k + 2].down_link() + 1)
                pinches.push_back(k + 1);
        }
        if (pinches.empty())
            continue;
        Crossings rebuilt;
        rebuilt.reserve(cs.size() + 2 * pinches.size());
        std::vector<int32_t> map(cs.size());
        size_t next_pinch = 0;
        for (size_t i = 0; i < cs.size(); ++i) {
            // Each pinch moves the crossings above it up by two, and map records the new index of
            // each old one. A pinch after index 2 leaves 0 to 2 in place, puts its pair at 3 and
            // 4, and maps old 3 to 5.
            map[i] = int32_t(rebuilt.size());
            rebuilt.push_back(cs[i]);
            if (next_pinch < pinches.size() && pinches[next_pinch] == i) {
                const auto y = int32_t((int64_t(cs[i].rounded_y()) + cs[i + 1].rounded_y()) / 2);
                rebuilt.push_back(pinch_crossing(CrossingKind::OuterHigh, y));
                rebuilt.push_back(pinch_crossing(CrossingKind::OuterLow, y));
                ++next_pinch;
            }
        }
        cs = std::move(rebuilt);
        // Indices into this line are held in its own vertical links, in the next links of the line
        // on the left and in the previous links of the line on the right. All three need the map,
        // or links would lead to the wrong crossings.
        for (ScanCrossing& c : cs) {
            if (c.prev_link_kind == LinkKind::Up || c.prev_link_kind == LinkKind::Down)
                c.prev_link = renumbered(c.prev_link, map);
            if (c.next_link_kind == LinkKind::Up || c.next_link_kind == LinkKind::Down)
                c.next_link = renumbered(c.next_link, map);
        }
        for (ScanCrossing& c : lines[l - 1].crossings)
            if (c.next_link_kind == LinkKind::Horizontal)
                c.next_link = renumbered(c.next_link, map);
        if (l + 1 < lines.size())
            for (ScanCrossing& c : lines[l + 1].crossings)
                if (c.prev_link_kind == LinkKind::Horizontal)
                    c.prev_link = renumbered(c.prev_link, map);
    }
}

// Blocks come out ordered by first line and, on one line, from bottom to top. used_up on the inner
// low crossing of a run marks it as taken by a block, and the flags remain set in lines
// afterwards.
MonotoneBlocks build_monotone_blocks(ScanLines& lines) {
    MonotoneBlocks blocks;
    for (size_t l = 0; l < lines.size(); ++l) {
        Crossings& cs = lines[l].crossings;
        if (cs.size() <= 2)
            continue;
        for (auto k = int32_t(1); size_t(k) < cs.size();) {
            if (cs[size_t(k)].kind != CrossingKind::InnerLow) {
                ++k;
                continue;
            }
            const int32_t s = k;
            const int32_t e = seed_end(cs, s);
            if (!cs[size_t(s)].used_up) {
                MonotoneBlock block;
                block.first_end = block.last_end = {int32_t(l), s, e};
                cs[size_t(s)].used_up = true;
                size_t count = 1;
                BlockEnd current = block.first_end;
                for (auto line = size_t(current.line); line + 1 < lines.size(); ++line) {
                    const int32_t bottom =
                        block_overlap_bottom(lines, line, current.low, current.high, true);
                    if (bottom < 0)
                        break;
                    const int32_t top =
                        block_overlap_top(lines, line, current.low, current.high, true);
                    // A block grows only while its run touches a single run on the next line and
                    // that run touches only this one in return. This test stops at a run that
                    // forks to the right; the next one looks back and stops where a neighbour also
                    // touches other runs.
                    if (run_top(lines[line + 1], bottom) != top)
                        break;
                    if (block_overlap_bottom(lines, line + 1, bottom, top, false) != current.low ||
                        block_overlap_top(lines, line + 1, bottom, top, false) != current.high)
                        break;
                    current = {int32_t(line + 1), bottom, top};
                    block.last_end = current;
                    lines[line + 1].crossings[size_t(bottom)].used_up = true;
                    ++count;
                }
                block.odd_lines = count % 2 == 1;
                blocks.push_back(block);
            }
            if (size_t(e) + 2 >= cs.size())
                break;
            k = e + 1;
        }
    }
    return blocks;
}

double crossing_contour_gap_length(const OffsetSweepRegion& region, const ScanLines& lines,
                                   size_t line, int32_t from, int32_t to) {
    const ScanCrossing& a = at(lines[line].crossings, from);
    const ScanCrossing& b = at(lines[line + 1].crossings, to);
    const Polygon& contour = region.contour(a.contour);
    const Point pa = crossing_point(lines[line], a);
    const Point pb = crossing_point(lines[line + 1], b);
    // The contour passes low crossings from left to right and high ones from right to left. For a
    // high crossing the ends are therefore swapped, or the length would be that of the rest of the
    // loop.
    if (a.is_low())
        return contour_path_length(contour, a.edge, pa, b.edge, pb);
    return contour_path_length(contour, b.edge, pb, a.edge, pa);
}

void polylines_from_block_steps(const BlockSteps& steps, const MonotoneBlocks& blocks,
                                const OffsetSweepRegion& region, const ScanLines& lines,
                                Polylines& out) {
    BlockPolylines(blocks, region, lines, out).run(steps);
}

} // namespace Plyvex
