#pragma once

#include "engine/geometry/clipper/ClipperEngine.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace Plyvex::ops {

// Adds every path of a source to a clipper of either build with one edge
// allocation for all of them. The kept point count of each path is counted
// by walking the source itself, and the second walk is bounded by that
// table, so a source that yields more paths than it announced cannot write
// past it. True when at least one path was added.
template <class Traits, class Source>
bool add_source(ClipperEngine::ClipperBase<Traits>& clipper, const Source& source,
                ClipperEngine::PathRole role, bool closed) {
    using Path = typename Traits::Path;
    using Edge = typename ClipperEngine::ClipperBase<Traits>::Edge;
    const size_t announced = source.size();
    if (announced == 0)
        return false;
    if (announced == 1) {
        bool added = false;
        source.for_each([&](const Path& path) { added = clipper.AddPath(path, role, closed); });
        return added;
    }

    std::vector<int32_t> counts;
    counts.reserve(announced);
    size_t total = 0;
    source.for_each([&](const Path& path) {
        int32_t h = int32_t(path.size()) - 1;
        if (closed)
            while (h > 0 && path[size_t(h)] == path[0])
                --h;
        while (h > 0 && path[size_t(h)] == path[size_t(h) - 1])
            --h;
        if ((closed && h < 2) || (!closed && h < 1))
            h = -1;
        counts.push_back(h + 1);
        total += size_t(h + 1);
    });
    if (total == 0)
        return false;

    auto block = std::make_unique<Edge[]>(total);
    Edge* next = block.get();
    size_t index = 0;
    bool added = false;
    source.for_each([&](const Path& path) {
        if (index >= counts.size())
            return;
        const int32_t c = counts[index++];
        if (c != 0 && clipper.add_path_edges(path, c - 1, role, closed, next)) {
            next += c;
            added = true;
        }
    });
    if (added)
        clipper.keep_edge_block(std::move(block));
    return added;
}

} // namespace Plyvex::ops
