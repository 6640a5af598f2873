#pragma once

#include "engine/slicing/SliceLine.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <tbb/blocked_range.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Plyvex {

// Files the lines that facets make, in parallel, into numbered lists so that
// every list holds its lines in facet order, whatever the thread count: the
// facets are split into blocks whose size depends on the facet count only,
// each block files into a buffer of its own, and each buffer's lines are
// written straight to their places in the lists, after the lines of the
// blocks before it.
class FacetLineSink {
public:
    void add(uint32_t list, const SliceLine& line) { m_filed.push_back({list, line}); }

private:
    template <class PerFacet>
    friend std::vector<SliceLines> collect_facet_lines(size_t, size_t, const std::function<void()>&,
                                                       PerFacet&&);
    struct Filed {
        uint32_t list;
        SliceLine line;
    };
    std::vector<Filed> m_filed;
};

namespace detail {

// The mesh slicer hands over a run of planes at a time, a few thousand facets
// of a model of 100,000: blocks of a quarter of a thousand keep eight workers
// busy on them.
inline size_t facet_block_size(size_t facet_count) {
    return std::clamp<size_t>(facet_count / 256, 256, 65536);
}

} // namespace detail

// per_facet(facet index, FacetLineSink&) files the facet's lines. cancel is
// called before facet 0 and every 65,536th facet; what it throws leaves this
// call and the partial lists are dropped.
template <class PerFacet>
std::vector<SliceLines> collect_facet_lines(size_t facet_count, size_t list_count,
                                            const std::function<void()>& cancel,
                                            PerFacet&& per_facet) {
    std::vector<SliceLines> out(list_count);
    if (facet_count == 0 || list_count == 0) {
        if (facet_count > 0)
            cancel();
        return out;
    }
    const size_t block = detail::facet_block_size(facet_count);
    const size_t blocks = (facet_count + block - 1) / block;
    std::vector<FacetLineSink> filed(blocks);
    std::vector<uint32_t> lows(blocks, 0);
    std::vector<std::vector<uint32_t>> counts(blocks);

    parallel_for_whole(tbb::blocked_range<size_t>(0, blocks, 1), [&](const auto& range) {
        for (size_t b = range.begin(); b != range.end(); ++b) {
            FacetLineSink& sink = filed[b];
            const size_t end = std::min(facet_count, (b + 1) * block);
            for (size_t f = b * block; f < end; ++f) {
                if ((f & 0xFFFF) == 0)
                    cancel();
                per_facet(f, sink);
            }
            if (sink.m_filed.empty())
                continue;
            uint32_t lo = sink.m_filed.front().list;
            uint32_t hi = lo;
            for (const auto& f : sink.m_filed) {
                lo = std::min(lo, f.list);
                hi = std::max(hi, f.list);
            }
            lows[b] = lo;
            counts[b].assign(size_t(hi - lo) + 1, 0);
            for (const auto& f : sink.m_filed)
                ++counts[b][f.list - lo];
        }
    });

    // Where each block's lines start in each list: after those of the blocks
    // before it. The lists take their final size at once.
    std::vector<std::vector<size_t>> starts(blocks);
    {
        std::vector<size_t> sizes(list_count, 0);
        for (size_t b = 0; b < blocks; ++b) {
            starts[b].resize(counts[b].size());
            for (size_t i = 0; i < counts[b].size(); ++i) {
                starts[b][i] = sizes[lows[b] + i];
                sizes[lows[b] + i] += counts[b][i];
            }
        }
        parallel_for_whole(tbb::blocked_range<size_t>(0, list_count, 64), [&](const auto& range) {
            for (size_t list = range.begin(); list != range.end(); ++list)
                out[list].resize(sizes[list]);
        });
    }

    parallel_for_whole(tbb::blocked_range<size_t>(0, blocks, 1), [&](const auto& range) {
        for (size_t b = range.begin(); b != range.end(); ++b) {
            std::vector<size_t>& next = starts[b];
            for (const auto& f : filed[b].m_filed)
                out[f.list][next[f.list - lows[b]]++] = f.line;
            filed[b] = FacetLineSink();
        }
    });
    return out;
}

} // namespace Plyvex
