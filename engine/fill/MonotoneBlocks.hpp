#pragma once

// Monotonic line fill: the linked scan lines cut into blocks that one
// zig-zag serves strictly left to right, an order of the blocks that prints
// every block only after the blocks touching it on its left, and the
// polylines of that order. Scaled units unless a name says mm.

#include "engine/fill/ScanLines.hpp"
#include "engine/geometry/Polyline.hpp"

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace Plyvex {

// A block's run on one line: the line and its lowest and highest crossing.
struct BlockEnd {
    int32_t line = 0;
    int32_t low = 0;
    int32_t high = 0;
};

struct MonotoneBlock {
    BlockEnd first_end;
    BlockEnd last_end;
    // Millimetres: what each direction of travel costs more than the other.
    float cost_plain = 0;
    float cost_flipped = 0;
    // An odd number of lines: entered at the bottom, the block is left at the top.
    bool odd_lines = false;
    // Numbers of the blocks touching this one on each side, ascending.
    boost::container::small_vector<uint32_t, 4> left_blocks;
    boost::container::small_vector<uint32_t, 4> right_blocks;
};
using MonotoneBlocks = std::vector<MonotoneBlock>;

// One block of the printing order.
struct BlockStep {
    static constexpr uint64_t no_link = std::numeric_limits<uint64_t>::max();

    uint32_t block = 0;
    // Entered at the first line's high crossing instead of its low one.
    bool flipped = false;
    // The ordering's link cells to the next step (plain and opposite); no_link on the last.
    uint64_t link = no_link;
    uint64_t link_flipped = no_link;
};
using BlockSteps = std::vector<BlockStep>;

// The crossing at the top (bottom) of the run through crossing c, jumping
// along valid vertical links.
int32_t run_top(const ScanLine& line, int32_t c);
int32_t run_bottom(const ScanLine& line, int32_t c);
// The bottom (top) of the first run of the neighbouring line that the run
// from bottom to top on this line touches by a horizontal link; -1 for none.
// next picks the line to the right.
int32_t block_overlap_bottom(const ScanLines& lines, size_t line, int32_t bottom, int32_t top,
                             bool next);
int32_t block_overlap_top(const ScanLines& lines, size_t line, int32_t bottom, int32_t top,
                          bool next);

// Where the inner region of a line pinches between two runs, a high and a
// low pinch crossing split it; links are renumbered.
void split_pinched_spans(ScanLines& lines);
MonotoneBlocks build_monotone_blocks(ScanLines& lines);

// Neighbour lists and direction costs of every block.
void link_monotone_blocks(MonotoneBlocks& blocks, const OffsetSweepRegion& region,
                          const ScanLines& lines);
// Every block exactly once, each after its left neighbours, in a short order
// found by a greedy pass and an ant-colony search drawing from rng.
BlockSteps order_monotone_blocks(const MonotoneBlocks& blocks, const OffsetSweepRegion& region,
                                 const ScanLines& lines, std::mt19937_64& rng);
// Millimetres: the estimated travel through one block.
float monotone_block_path_length(const MonotoneBlock& block, bool flipped,
                                 const OffsetSweepRegion& region, const ScanLines& lines);
// The contour length between crossing from of the line and crossing to of
// the next line, in the contour's direction.
double crossing_contour_gap_length(const OffsetSweepRegion& region, const ScanLines& lines,
                                   size_t line, int32_t from, int32_t to);

void polylines_from_block_steps(const BlockSteps& steps, const MonotoneBlocks& blocks,
                                const OffsetSweepRegion& region, const ScanLines& lines,
                                Polylines& out);

} // namespace Plyvex
