#pragma once

#include "engine/slicing/SliceLine.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Plyvex {

// Files the lines that facets make, in parallel, into numbered lists so that
// every list holds its lines in facet order, whatever the thread count: the
// facets are split into blocks whose size depends on the facet count only,
// each block files into a buffer of its own, and the buffers are merged in
// block order.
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

// One block's lines grouped by list: the lines of list lo + i are
// lines[offsets[i] .. offsets[i + 1]).
struct FacetBlockLines {
    uint32_t lo = 0;
    std::vector<uint32_t> offsets;
    SliceLines lines;
};

inline size_t facet_block_size(size_t facet_count) {
    return std::clamp<size_t>(facet_count / 256, 1024, 65536);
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
    std::vector<detail::FacetBlockLines> filed(blocks);

    tbb::parallel_for(tbb::blocked_range<size_t>(0, blocks, 1), [&](const auto& range) {
        FacetLineSink sink;
        for (size_t b = range.begin(); b != range.end(); ++b) {
            sink.m_filed.clear();
            const size_t end = std::min(facet_count, (b + 1) * block);
            for (size_t f = b * block; f < end; ++f) {
                if ((f & 0xFFFF) == 0)
                    cancel();
                per_facet(f, sink);
            }
            if (sink.m_filed.empty())
                continue;
            // A stable counting sort by list keeps the facet order per list.
            uint32_t lo = sink.m_filed.front().list;
            uint32_t hi = lo;
            for (const auto& f : sink.m_filed) {
                lo = std::min(lo, f.list);
                hi = std::max(hi, f.list);
            }
            detail::FacetBlockLines& dst = filed[b];
            dst.lo = lo;
            dst.offsets.assign(size_t(hi - lo) + 2, 0);
            for (const auto& f : sink.m_filed)
                ++dst.offsets[f.list - lo + 1];
            for (size_t i = 1; i < dst.offsets.size(); ++i)
                dst.offsets[i] += dst.offsets[i - 1];
            std::vector<uint32_t> cursor(dst.offsets.begin(), dst.offsets.end() - 1);
            dst.lines.resize(sink.m_filed.size());
            for (const auto& f : sink.m_filed)
                dst.lines[cursor[f.list - lo]++] = f.line;
        }
    });

    tbb::parallel_for(tbb::blocked_range<size_t>(0, list_count, 1), [&](const auto& range) {
        for (size_t list = range.begin(); list != range.end(); ++list) {
            auto span_of = [&](const detail::FacetBlockLines& b, uint32_t& from, uint32_t& to) {
                from = to = 0;
                if (b.lines.empty() || list < b.lo || list - b.lo + 1 >= b.offsets.size())
                    return false;
                from = b.offsets[list - b.lo];
                to = b.offsets[list - b.lo + 1];
                return from < to;
            };
            size_t total = 0;
            uint32_t from, to;
            for (const auto& b : filed)
                if (span_of(b, from, to))
                    total += to - from;
            SliceLines& lines = out[list];
            lines.reserve(total);
            for (const auto& b : filed)
                if (span_of(b, from, to))
                    lines.insert(lines.end(), b.lines.begin() + from, b.lines.begin() + to);
        }
    });
    return out;
}

} // namespace Plyvex
