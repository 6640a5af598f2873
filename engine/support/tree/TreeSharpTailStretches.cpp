// Sharp tails followed upwards stretch by stretch.

#include "engine/support/tree/TreeSharpTailStretches.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/layered/OverhangDetection.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace Plyvex {
namespace {

// A layer with tails of its own this close above the start of a stretch
// joins it: the tail below most likely still climbs there, and following
// the stretch above again would cost more than it saves.
constexpr size_t stretch_join_gap = 8;

// Layers [first, end), followed in one pass: `first` lies just above a layer
// with tails of its own, and `end` is the next such layer (or the last).
struct TailStretch {
    size_t first = 0;
    size_t end = 0;
};

// Follows the tails over layers [first, end) into found[first..end).
void follow_stretch(PrintObject& object, const TailStretch& stretch, double line_width,
                    std::vector<ExPolygons>& found) {
    found.assign(stretch.end, ExPolygons{});
    if (stretch.first < stretch.end)
        propagate_sharp_tails(object, stretch.first, line_width, found);
}

} // namespace

void propagate_sharp_tails_by_stretches(PrintObject& object, double line_width,
                                        std::vector<ExPolygons>& overhangs) {
    const LayerPtrs& layers = object.layers();
    const size_t count = std::min(overhangs.size(), layers.size());
    const Print* print = object.print();
    const auto canceled = [print] { return print != nullptr && print->canceled(); };

    // What each layer holds before any tail is followed into it.
    std::vector<size_t> own_tails(count);
    std::vector<size_t> own_heights(count);
    std::vector<TailStretch> stretches;
    for (size_t n = 0; n < count; ++n) {
        own_tails[n] = layers[n]->sharp_tails.size();
        own_heights[n] = layers[n]->sharp_tail_heights.size();
        if (own_tails[n] == 0)
            continue;
        if (!stretches.empty() && n + 1 - stretches.back().first < stretch_join_gap)
            continue;
        if (!stretches.empty())
            stretches.back().end = n;
        stretches.push_back({n + 1, count});
    }

    // Each stretch reads only its own layers and the start below it, which
    // no stretch writes: the start is followed once the stretch below is done.
    std::vector<std::vector<ExPolygons>> found(stretches.size());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, stretches.size(), 1),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t k = range.begin(); k < range.end(); ++k)
                              follow_stretch(object, stretches[k], line_width, found[k]);
                      });

    std::vector<ExPolygons> at_start;
    for (size_t k = 1; k < stretches.size() && !canceled(); ++k) {
        const size_t start = stretches[k].first - 1;
        Layer& layer = *layers[start];
        if (layer.lower_layer == nullptr || layer.lower_layer->sharp_tails.empty())
            continue;
        const size_t before = layer.sharp_tails.size();
        follow_stretch(object, {start, start + 1}, line_width, at_start);
        overhangs[start].insert(overhangs[start].end(),
                                std::make_move_iterator(at_start[start].begin()),
                                std::make_move_iterator(at_start[start].end()));
        if (layer.sharp_tails.size() == before)
            continue;
        // A tail from below reached the start: the stretch above it saw too
        // few tails there, so it is followed again from its own tails.
        for (size_t i = stretches[k].first; i < stretches[k].end; ++i) {
            std::vector<ExPolygon>& tails = layers[i]->sharp_tails;
            std::vector<double>& heights = layers[i]->sharp_tail_heights;
            tails.erase(tails.begin() + std::ptrdiff_t(own_tails[i]), tails.end());
            heights.erase(heights.begin() + std::ptrdiff_t(own_heights[i]), heights.end());
        }
        follow_stretch(object, stretches[k], line_width, found[k]);
    }

    for (size_t k = 0; k < stretches.size(); ++k)
        for (size_t i = stretches[k].first; i < stretches[k].end; ++i)
            overhangs[i].insert(overhangs[i].end(), std::make_move_iterator(found[k][i].begin()),
                                std::make_move_iterator(found[k][i].end()));
}

} // namespace Plyvex
