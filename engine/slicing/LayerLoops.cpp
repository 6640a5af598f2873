/*
 * Chains each layer's cut lines into closed loops, then lets that layer's loop mode turn or thin
 * them out. The public overloads all end in build_loops and differ only in the layer offset and in
 * whether a cancel callback exists. Each index touches its own line list and its own result slot,
 * so the parallel ranges need no lock.
 */
#include "engine/slicing/LayerLoops.hpp"

#include "engine/slicing/SliceChaining.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <tbb/blocked_range.h>

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// Modes other than the two tested here leave the loops as chained, clockwise holes included.
void apply_loop_mode(Polygons& loops, LoopMode mode) {
    if (loops.empty())
        return;
    if (mode == LoopMode::AllOuter) {
        for (Polygon& loop : loops)
            if (loop.signed_area() < 0)
                std::reverse(loop.points.begin(), loop.points.end());
    } else if (mode == LoopMode::LargestOuter) {
        // The first of equally large loops; loops of zero area are never
        // chosen, so a layer of only such loops keeps none.
        Polygon* largest = nullptr;
        // Areas are compared by size, so a hole can win: for -9, 4 and 9 the -9 loop is kept,
        // being first, and is then reversed to +9.
        double best = 0;
        double best_signed = 0;
        for (Polygon& loop : loops) {
            const double area = loop.signed_area();
            if (std::abs(area) > best) {
                best = std::abs(area);
                best_signed = area;
                largest = &loop;
            }
        }
        if (largest == nullptr) {
            loops.clear();
            return;
        }
        // largest points into loops, so the loop has to be moved out before clear() destroys it.
        Polygon kept = std::move(*largest);
        if (best_signed < 0)
            std::reverse(kept.points.begin(), kept.points.end());
        loops.clear();
        loops.push_back(std::move(kept));
    }
}

std::vector<Polygons> build_loops(std::vector<SliceLines>& lines, const MeshSliceOptions& options,
                                  size_t first_layer, const std::function<void()>* cancel) {
    // Sized up front, so workers assign to existing slots and the vector never reallocates under
    // them.
    std::vector<Polygons> out(lines.size());
    parallel_for_whole(tbb::blocked_range<size_t>(0, lines.size(), 1), [&](const auto& range) {
        for (size_t i = range.begin(); i != range.end(); ++i) {
            if (cancel != nullptr && (i & 0xFFFF) == 0)
                (*cancel)();
            out[i] = loops_from_lines(lines[i], SlidingPoints::DropCollinear);
            // Modes go by absolute layer: with first_layer 10, list 2 takes the mode of layer 12.
            apply_loop_mode(out[i], options.mode_of_layer(first_layer + i));
        }
    });
    return out;
}

} // namespace

std::vector<Polygons> build_layer_loops(std::vector<SliceLines>& lines,
                                        const MeshSliceOptions& options,
                                        const std::function<void()>& cancel) {
    return build_loops(lines, options, 0, &cancel);
}

std::vector<Polygons> build_layer_loops(std::vector<SliceLines>& lines,
                                        const MeshSliceOptions& options, size_t first_layer,
                                        const std::function<void()>& cancel) {
    return build_loops(lines, options, first_layer, &cancel);
}

std::vector<Polygons> build_layer_loops(std::vector<SliceLines>& lines,
                                        const MeshSliceOptions& options) {
    return build_loops(lines, options, 0, nullptr);
}

} // namespace Plyvex
