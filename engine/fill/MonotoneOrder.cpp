/*
 * Finds the neighbours of each block, prices its two directions and searches for a short printing
 * order. link_monotone_blocks has to run before order_monotone_blocks, which reads the neighbour
 * lists and costs it fills in. A greedy walk sets the starting pheromone level, then rounds of
 * randomised walks build whole orders, and the shortest one found is returned. The walks share the
 * link cells, whose lengths are measured once and whose pheromones change from walk to walk, while
 * waiting counts and queue are reset for each walk. The result depends on the state of the
 * generator passed in.
 */
#include "engine/fill/MonotoneBlocks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

namespace Plyvex {

namespace {

using Crossings = std::vector<ScanCrossing>;

// Crossing c of line l begins a block's run there: the table maps it to the block.
using RunTable = std::vector<std::pair<std::pair<int32_t, int32_t>, uint32_t>>;

// The table must be sorted by line and then crossing for the binary search. Block 0 in the key is
// the lowest number, so an entry for this very crossing is found whichever block it names. The
// largest uint32_t means that the line has no entry from this crossing upwards.
uint32_t find_block(const RunTable& table, int32_t line, int32_t crossing) {
    const auto it = std::lower_bound(table.begin(), table.end(),
                                     std::make_pair(std::make_pair(line, crossing), uint32_t(0)));
    if (it == table.end() || it->first.first != line)
        return std::numeric_limits<uint32_t>::max();
    return it->second;
}

// The blocks of the neighbouring line that the run from low to high of line
// touches, found through the given table and passed to visit.
template <class Visit>
void for_each_touching(const ScanLines& lines, size_t line, int32_t low, int32_t high, bool next,
                       const RunTable& table, Visit&& visit) {
    // s is the bottom of the lowest run touched and last the top of the highest. The loop steps
    // from the top of each run to the next inner low crossing until it has reached last.
    int32_t s = block_overlap_bottom(lines, line, low, high, next);
    if (s < 0)
        return;
    const int32_t last = block_overlap_top(lines, line, low, high, next);
    const size_t other = next ? line + 1 : line - 1;
    const Crossings& cs = lines[other].crossings;
    for (;;) {
        const uint32_t block = find_block(table, int32_t(other), s);
        if (block != std::numeric_limits<uint32_t>::max())
            visit(block);
        const int32_t top = run_top(lines[other], s);
        if (top == last || top < s)
            return;
        s = top + 1;
        while (size_t(s) < cs.size() && cs[size_t(s)].kind != CrossingKind::InnerLow)
            ++s;
        if (size_t(s) >= cs.size())
            return;
    }
}

void insert_sorted(boost::container::small_vector<uint32_t, 4>& list, uint32_t block) {
    const auto it = std::lower_bound(list.begin(), list.end(), block);
    if (it == list.end() || *it != block)
        list.insert(it, block);
}

// A negative length marks a cell not measured yet. Visibility is the inverse of the length, so
// near block ends weigh more.
struct BlockLinkCell {
    float length = -1;
    float visibility = -1;
    float pheromone = 0;
};

// The link cells between block ends, measured on first use. Each block end
// keeps its own row of cells: a few in a table while they are few, and all of
// them side by side once the row fills, since the search then scans that row
// once per step and a table keyed by both ends scattered it over memory. A
// cell not yet measured holds the common pheromone, so the search sees the
// same values as with a full matrix.
class BlockLinkMatrix {
public:
    BlockLinkMatrix(const MonotoneBlocks& blocks, const OffsetSweepRegion& region,
                    const ScanLines& lines)
        : blocks_(blocks), region_(region), lines_(lines), size_(2 * uint64_t(blocks.size())),
          rows_(size_) {}

    // Each block has two ends, so the row is 2a + da and the column 2b + db. With three blocks
    // size_ is 6, and the link from block 1 flipped to block 2 plain gets 3 * 6 + 4 = 22; at
    // recovers row 3 and column 4 by division and remainder.
    uint64_t key(uint32_t a, bool da, uint32_t b, bool db) const {
        return (2 * uint64_t(a) + da) * size_ + 2 * uint64_t(b) + db;
    }

    // The reference is for immediate use: creating another cell of the same row may turn the row
    // dense and free the table this one lives in.
    BlockLinkCell& cell(uint32_t a, bool da, uint32_t b, bool db) {
        BlockLinkCell& c = slot(2 * uint64_t(a) + da, 2 * uint64_t(b) + db);
        if (c.length < 0) {
            c.length = measure(a, da, b, db);
            // The small addend keeps the visibility of a zero length finite, at about 10000.
            c.visibility = 1.f / (c.length + 0.0001f);
        }
        return c;
    }

    // A cell the search has measured before.
    BlockLinkCell& at(uint64_t key) {
        // Only keys of measured links belong here. An unknown column throws std::out_of_range in a
        // sparse row and yields a cell of length -1 in a dense one. A step's link_flipped may be
        // such a key, since add_candidates computes it without measuring the cell.
        Row& row = rows_[key / size_];
        const uint64_t to = key % size_;
        return row.dense.empty() ? row.sparse.at(to) : row.dense[to];
    }

    void set_all_pheromones(float value) {
        pheromone_ = value;
        for (Row& row : rows_) {
            for (auto& entry : row.sparse)
                entry.second.pheromone = value;
            for (BlockLinkCell& c : row.dense)
                c.pheromone = value;
        }
    }

private:
    struct Row {
        std::unordered_map<uint64_t, BlockLinkCell> sparse;
        std::vector<BlockLinkCell> dense;
    };

    // A row turns dense once an eighth of it is in use, so it never takes
    // much more memory than its table did.
    BlockLinkCell& slot(uint64_t from, uint64_t to) {
        Row& row = rows_[from];
        if (!row.dense.empty())
            return row.dense[to];
        if (const auto found = row.sparse.find(to); found != row.sparse.end())
            return found->second;
        // With 100 blocks a row has 200 columns: 24 cells stay in the table and the 25th makes the
        // row dense, as 8 * 25 is no longer below 200. With four blocks or fewer the first cell
        // already does.
        if (8 * (row.sparse.size() + 1) < size_)
            return row.sparse.emplace(to, BlockLinkCell{-1.f, -1.f, pheromone_}).first->second;
        row.dense.assign(size_, BlockLinkCell{-1.f, -1.f, pheromone_});
        for (const auto& [column, c] : row.sparse)
            row.dense[column] = c;
        row.sparse = {};
        return row.dense[to];
    }

    float measure(uint32_t a, bool da, uint32_t b, bool db) const {
        const MonotoneBlock& from = blocks_[a];
        const MonotoneBlock& to = blocks_[b];
        const int32_t exit = da == from.odd_lines ? from.last_end.low : from.last_end.high;
        const int32_t entry = db ? to.first_end.high : to.first_end.low;
        const ScanLine& from_line = lines_[size_t(from.last_end.line)];
        const ScanLine& to_line = lines_[size_t(to.first_end.line)];
        const ScanCrossing& out = from_line.crossings[size_t(exit)];
        // These are the conditions under which join_or_close links two blocks, so the cell holds
        // the contour length where the path will follow the contour and the straight distance
        // elsewhere. The factor turns scaled units into millimetres: 2500000 units become 2.5.
        if (to.first_end.line == from.last_end.line + 1 && out.right_horizontal() == entry &&
            out.next_link_quality == LinkQuality::Valid)
            return float(crossing_contour_gap_length(region_, lines_, size_t(from.last_end.line),
                                                     exit, entry)) *
                   0.000001f;
        const auto dx = float(int32_t(int64_t(to_line.x) - from_line.x));
        const auto dy =
            float(int32_t(int64_t(to_line.crossings[size_t(entry)].rounded_y()) - out.rounded_y()));
        return std::sqrt(dx * dx + dy * dy) * 0.000001f;
    }

    const MonotoneBlocks& blocks_;
    const OffsetSweepRegion& region_;
    const ScanLines& lines_;
    const uint64_t size_;
    float pheromone_ = 0.5f;
    std::vector<Row> rows_;
};

struct StepCandidate {
    uint32_t block = 0;
    uint64_t link = BlockStep::no_link;
    uint64_t link_flipped = BlockStep::no_link;
    float probability = 0;
    bool dir = false;
};

// Only the surplus of one direction over the other is counted. The part common to both is the same
// in every order and cannot change which order is shorter.
float step_cost(const MonotoneBlock& block, bool flipped) {
    return flipped ? block.cost_flipped : block.cost_plain;
}

// waiting_ holds one more than the number of left neighbours still missing: 1 means ready, 0
// placed, and more than 1 blocked. A block with two left neighbours starts at 3, falls to 1 once
// both are placed and to 0 when it is taken. queue_ holds ready blocks that have not been taken,
// in no particular order.
class BlockOrdering {
public:
    BlockOrdering(const MonotoneBlocks& blocks, const OffsetSweepRegion& region,
                  const ScanLines& lines, std::mt19937_64& rng)
        : blocks_(blocks), matrix_(blocks, region, lines), rng_(rng) {
        initial_waiting_.resize(blocks.size());
        for (size_t i = 0; i < blocks.size(); ++i) {
            initial_waiting_[i] = 1 + int32_t(blocks[i].left_blocks.size());
            if (blocks[i].left_blocks.empty())
                initial_queue_.push_back(uint32_t(i));
        }
    }

    BlockSteps run() {
        // If every block has a left neighbour there is no place to start, and the walks below need
        // a queue with at least one block.
        if (initial_queue_.empty()) {
            reset();
            BlockSteps all;
            append_remaining(all);
            return all;
        }
        // The greedy walk measures cells while they still hold the initial pheromone, so all of
        // them are set to tau0 before the first ant walks. A greedy length of 20 gives 0.005.
        const float tau0 = 0.1f / greedy_length();
        matrix_.set_all_pheromones(tau0);
        const size_t ants = std::min<size_t>(blocks_.size(), 10);
        float best_length = std::numeric_limits<float>::max();
        BlockSteps best;
        BlockSteps working;
        int32_t idle_rounds = 0;
        for (int32_t round = 0; round < 25 && idle_rounds < 8; ++round) {
            bool improved = false;
            for (size_t ant = 0; ant < ants; ++ant) {
                walk_ant(working, tau0);
                const float length = order_length(working);
                if (length < best_length) {
                    best_length = length;
                    std::swap(working, best);
                    improved = true;
                    if (best_length == 0.f)
                        return best;
                }
            }
            for (size_t i = 0; i + 1 < working.size(); ++i) {
                // Steps added by append_remaining carry no link, and no_link taken as a key would
                // index beyond the rows.
                if (working[i].link == BlockStep::no_link)
                    continue;
                BlockLinkCell& c = matrix_.at(working[i].link);
                c.pheromone = 0.9f * c.pheromone + 0.1f / (best_length + 0.0001f);
            }
            idle_rounds = improved ? 0 : idle_rounds + 1;
        }
        return best;
    }

private:
    void reset() {
        queue_ = initial_queue_;
        waiting_ = initial_waiting_;
    }

    void remove_from_queue(uint32_t block) {
        const auto it = std::find(queue_.begin(), queue_.end(), block);
        if (it == queue_.end())
            return;
        *it = queue_.back();
        queue_.pop_back();
    }

    // Blocks the search could not reach (the precedence has no way on) are
    // appended as they come, so every block is printed once.
    float append_remaining(BlockSteps& order) {
        float cost = 0;
        for (size_t i = 0; i < blocks_.size(); ++i) {
            // Ready and blocked blocks both have a count above 0 here. They are added in plain
            // direction and in the order of their numbers, without regard to their left
            // neighbours.
            if (waiting_[i] == 0)
                continue;
            order.push_back({uint32_t(i), false});
            waiting_[i] = 0;
            cost += blocks_[i].cost_plain;
        }
        queue_.clear();
        return cost;
    }

    float greedy_length() {
        reset();
        uint32_t current = queue_.back();
        queue_.pop_back();
        --waiting_[current];
        bool dir = false;
        float total = blocks_[current].cost_plain;
        BlockSteps unused;
        while (!queue_.empty() || !blocks_[current].right_blocks.empty()) {
            float best_visibility = 0;
            uint32_t choice = 0;
            bool choice_dir = false;
            float choice_length = 0;
            bool chosen = false;
            bool from_queue = false;
            auto consider = [&](uint32_t b) {
                for (bool db : {false, true}) {
                    const BlockLinkCell& c = matrix_.cell(current, dir, b, db);
                    if (c.visibility > best_visibility) {
                        best_visibility = c.visibility;
                        choice = b;
                        choice_dir = db;
                        choice_length = c.length;
                        chosen = true;
                    }
                }
            };
            // The counts are lowered only after the choice, so 2 means that the current block is
            // the last left neighbour missing. Ready right neighbours come before the queue, even
            // when a queued block lies closer.
            for (uint32_t r : blocks_[current].right_blocks)
                if (waiting_[r] == 2)
                    consider(r);
            if (!chosen) {
                for (uint32_t q : queue_)
                    consider(q);
                from_queue = chosen;
            }
            // Leaving the current block lowers the count of each right neighbour once. The chosen
            // one stays out of the queue, or it could be taken a second time.
            for (uint32_t r : blocks_[current].right_blocks)
                if (--waiting_[r] == 1 && !(chosen && r == choice))
                    queue_.push_back(r);
            if (!chosen) {
                waiting_[current] = 0;
                total += append_remaining(unused);
                break;
            }
            if (from_queue)
                remove_from_queue(choice);
            total += step_cost(blocks_[choice], choice_dir) + choice_length;
            waiting_[choice] = 0;
            current = choice;
            dir = choice_dir;
        }
        return total;
    }

    // A draw below the bound, rejecting the top values that would favour
    // small indices.
    size_t draw_index(size_t count) {
        // Shown with 8 bits and a count of 10: 250 to 255 would reach only the indices 0 to 5, so
        // they are drawn again. With a count of 4 the range divides evenly and nothing is
        // rejected. A count of 0 would divide by zero.
        const uint64_t max = std::numeric_limits<uint64_t>::max();
        const uint64_t q = count;
        for (;;) {
            const uint64_t v = rng_();
            if (!(v / q >= max / q && max % q != q - 1))
                return size_t(v % q);
        }
    }

    void add_candidates(uint32_t from, bool dir, uint32_t to) {
        for (bool db : {false, true}) {
            const BlockLinkCell& c = matrix_.cell(from, dir, to, db);
            const float p = c.pheromone * (c.visibility * c.visibility);
            candidates_.push_back(
                {to, matrix_.key(from, dir, to, db), matrix_.key(from, !dir, to, !db), p, db});
        }
    }

    void walk_ant(BlockSteps& order, float tau0) {
        reset();
        order.clear();
        // A single block needs no draw. The number and sequence of draws shape the result for a
        // given seed, so adding or removing one changes the printed order.
        const size_t first = queue_.size() == 1 ? 0 : draw_index(queue_.size());
        const bool flipped = rng_() > uint64_t(std::numeric_limits<int64_t>::max());
        const uint32_t start = queue_[first];
        order.push_back({start, flipped});
        queue_[first] = queue_.back();
        queue_.pop_back();
        --waiting_[start];
        constexpr float two_to_minus_64 = 5.421010862427522e-20f;
        for (;;) {
            const uint32_t last = order.back().block;
            const bool dir = order.back().flipped;
            if (queue_.empty() && blocks_[last].right_blocks.empty())
                break;
            candidates_.clear();
            // The counts drop before the test here, so 1 means ready, where greedy_length tests
            // for 2 beforehand. Queued blocks become candidates only if no right neighbour is
            // ready.
            for (uint32_t r : blocks_[last].right_blocks)
                if (--waiting_[r] == 1)
                    add_candidates(last, dir, r);
            const size_t direct = candidates_.size();
            if (direct == 0)
                for (uint32_t q : queue_)
                    add_candidates(last, dir, q);
            if (candidates_.empty()) {
                waiting_[last] = 0;
                append_remaining(order);
                break;
            }
            size_t taken = 0;
            const float dice = float(rng_()) * two_to_minus_64;
            // About nine times in ten the candidate of highest weight wins; otherwise one is drawn
            // in proportion to its weight. With weights 1 and 3 and t = 2, the first subtraction
            // leaves 1 and the second goes below zero, so the second candidate is taken. The last
            // one is preset in case rounding leaves t above zero.
            if (dice < 0.9f) {
                for (size_t i = 1; i < candidates_.size(); ++i)
                    if (candidates_[i].probability > candidates_[taken].probability)
                        taken = i;
            } else {
                float sum = 0;
                for (const StepCandidate& c : candidates_)
                    sum += c.probability;
                float t = float(rng_()) * sum * two_to_minus_64;
                taken = candidates_.size() - 1;
                for (size_t i = 0; i < candidates_.size(); ++i) {
                    t -= candidates_[i].probability;
                    if (t <= 0) {
                        taken = i;
                        break;
                    }
                }
            }
            const StepCandidate chosen = candidates_[taken];
            for (size_t i = 0; i < direct; ++i) {
                const uint32_t b = candidates_[i].block;
                // Each block stands in two adjacent candidates, one per direction, so a look at
                // the queue's last entry is enough to keep it from being queued twice.
                if (!(!queue_.empty() && queue_.back() == b) && b != chosen.block)
                    queue_.push_back(b);
            }
            if (taken >= direct)
                remove_from_queue(chosen.block);
            order.back().link = chosen.link;
            order.back().link_flipped = chosen.link_flipped;
            order.push_back({chosen.block, chosen.dir});
            waiting_[chosen.block] = 0;
            BlockLinkCell& c = matrix_.at(chosen.link);
            // Pulls the link just used back towards tau0, so that later ants are less bound to
            // repeat it. With tau0 at 0.01, a pheromone of 0.05 falls to 0.046.
            c.pheromone = 0.9f * c.pheromone + 0.1f * tau0;
        }
    }

    float order_length(const BlockSteps& order) {
        if (order.empty())
            return std::numeric_limits<float>::max();
        float length = step_cost(blocks_[order.back().block], order.back().flipped);
        for (size_t i = 0; i + 1 < order.size(); ++i) {
            length += step_cost(blocks_[order[i].block], order[i].flipped);
            // Goes through cell instead of at, because the links between steps added by
            // append_remaining may not have been measured.
            length += matrix_
                          .cell(order[i].block, order[i].flipped, order[i + 1].block,
                                order[i + 1].flipped)
                          .length;
        }
        return length;
    }

    const MonotoneBlocks& blocks_;
    BlockLinkMatrix matrix_;
    std::mt19937_64& rng_;
    std::vector<int32_t> initial_waiting_;
    std::vector<uint32_t> initial_queue_;
    std::vector<int32_t> waiting_;
    std::vector<uint32_t> queue_;
    std::vector<StepCandidate> candidates_;
};

} // namespace

void link_monotone_blocks(MonotoneBlocks& blocks, const OffsetSweepRegion& region,
                          const ScanLines& lines) {
    RunTable starts;
    RunTable ends;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const MonotoneBlock& b = blocks[i];
        starts.push_back({{b.first_end.line, b.first_end.low}, uint32_t(i)});
        ends.push_back({{b.last_end.line, b.last_end.low}, uint32_t(i)});
    }
    std::sort(starts.begin(), starts.end());
    std::sort(ends.begin(), ends.end());
    for (size_t i = 0; i < blocks.size(); ++i) {
        const MonotoneBlock& b = blocks[i];
        // Neighbours are looked up from both sides: blocks that end on the line before this
        // block's first, and blocks that start on the line after its last.
        if (b.first_end.line > 0)
            for_each_touching(lines, size_t(b.first_end.line), b.first_end.low, b.first_end.high,
                              false, ends,
                              [&](uint32_t a) { blocks[a].right_blocks.push_back(uint32_t(i)); });
        if (size_t(b.last_end.line) + 1 < lines.size())
            for_each_touching(lines, size_t(b.last_end.line), b.last_end.low, b.last_end.high, true,
                              starts,
                              [&](uint32_t a) { blocks[a].left_blocks.push_back(uint32_t(i)); });
    }
    for (MonotoneBlock& b : blocks) {
        std::sort(b.left_blocks.begin(), b.left_blocks.end());
        std::sort(b.right_blocks.begin(), b.right_blocks.end());
    }
    // Each pair has to stand in both lists. The ordering sets a block's count from its own
    // left_blocks but lowers it through the right_blocks of others, so a one-sided entry would
    // leave the block waiting or lower its count once too often.
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto left = blocks[i].left_blocks;
        const auto right = blocks[i].right_blocks;
        for (uint32_t a : left)
            insert_sorted(blocks[a].right_blocks, uint32_t(i));
        for (uint32_t a : right)
            insert_sorted(blocks[a].left_blocks, uint32_t(i));
    }
    for (MonotoneBlock& b : blocks) {
        const float plain = monotone_block_path_length(b, false, region, lines);
        const float flipped = monotone_block_path_length(b, true, region, lines);
        // The cheaper direction costs 0 and the other the difference: path lengths of 5 plain and
        // 3.5 flipped give 1.5 and 0.
        b.cost_plain = plain > flipped ? plain - flipped : 0.f;
        b.cost_flipped = plain > flipped ? 0.f : flipped - plain;
    }
}

float monotone_block_path_length(const MonotoneBlock& block, bool flipped,
                                 const OffsetSweepRegion& region, const ScanLines& lines) {
    // Only moves between lines are added, not the lines themselves nor the jumps along vertical
    // links within one. pending means that the last line ended without a contour link; px and py
    // then hold its outer end until the start of the next line is known.
    float total = 0;
    bool pending = false;
    float px = 0;
    float py = 0;
    auto l = size_t(block.first_end.line);
    int32_t c = flipped ? block.first_end.high : block.first_end.low;
    for (;;) {
        const Crossings& cs = lines[l].crossings;
        const auto n = int32_t(cs.size());
        const bool up = cs[size_t(c)].is_low();
        if (pending) {
            const int32_t beside = up ? c - 1 : c + 1;
            const float dx = float(lines[l].x) - px;
            const float dy = float(cs[size_t(beside)].rounded_y()) - py;
            total += std::sqrt(dx * dx + dy * dy);
        }
        int32_t r = cs[size_t(c)].right_horizontal();
        if (up) {
            while (c + 1 < n) {
                ++c;
                r = std::max(r, cs[size_t(c)].right_horizontal());
                if (cs[size_t(c)].kind == CrossingKind::InnerHigh && c + 1 < n &&
                    cs[size_t(c + 1)].kind == CrossingKind::OuterHigh) {
                    const ScanCrossing& x = cs[size_t(c)];
                    if (x.up_link() > c && x.up_link_quality() == LinkQuality::Valid) {
                        c = x.up_link();
                        continue;
                    }
                    break;
                }
            }
        } else {
            while (c > 0) {
                --c;
                const ScanCrossing& x = cs[size_t(c)];
                if (x.next_link_kind == LinkKind::Horizontal && x.next_link != -1)
                    r = x.next_link;
                if (x.kind == CrossingKind::InnerLow && c > 0 &&
                    cs[size_t(c - 1)].kind == CrossingKind::OuterLow) {
                    if (x.down_link() >= 0 && x.down_link() < c &&
                        x.down_link_quality() == LinkQuality::Valid) {
                        c = x.down_link();
                        continue;
                    }
                    break;
                }
            }
        }
        if (l == size_t(block.last_end.line) || r < 0)
            return total * 0.000001f;
        const int32_t next = up ? run_top(lines[l + 1], r) : run_bottom(lines[l + 1], r);
        const ScanCrossing& e = cs[size_t(c)];
        if (e.right_horizontal() == next && e.next_link_quality == LinkQuality::Valid) {
            // A contour link counts half its length, which makes it cheaper than a travel of the
            // same distance: 4000000 units add 2 mm here and 4 mm as travel.
            total += float(crossing_contour_gap_length(region, lines, l, c, next)) * 0.5f;
            pending = false;
        } else {
            px = float(lines[l].x);
            py = float(cs[size_t(up ? c + 1 : c - 1)].rounded_y());
            pending = true;
        }
        c = next;
        ++l;
    }
}

BlockSteps order_monotone_blocks(const MonotoneBlocks& blocks, const OffsetSweepRegion& region,
                                 const ScanLines& lines, std::mt19937_64& rng) {
    if (blocks.empty())
        return {};
    return BlockOrdering(blocks, region, lines, rng).run();
}

} // namespace Plyvex
