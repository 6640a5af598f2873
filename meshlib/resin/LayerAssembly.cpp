// Assembly and finishing of one resin layer.
#include "facetweave/LayerAssembly.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "facetweave/PolygonGroup.h"
#include "facetweave/ResinContourCleanup.h"
#include "facetweave/ScaledUnits.h"
#include "facetweave/SlicerLayer.h"

namespace facetweave {

namespace {

using ClipperLib::IntPoint;
using Wide = __int128;

// The path turns back at c (or c repeats l or n): the legs towards l and n
// point the same way.
bool turnsBack(const IntPoint& l, const IntPoint& c, const IntPoint& n) {
    // Both legs run towards c. In 128 bits the products of large coordinates do not overflow.
    const Wide ax = Wide(c.X) - l.X, ay = Wide(c.Y) - l.Y;
    const Wide bx = Wide(c.X) - n.X, by = Wide(c.Y) - n.Y;
    const auto length = [](Wide x, Wide y) {
        return static_cast<Wide>(static_cast<std::int64_t>(std::sqrt(double(x * x + y * y))));
    };
    // The dot product equals the product of the lengths when the legs point the same way. With l
    // at 0, c at 10 and n at 4 on one axis, the legs are 10 and 6, and 60 equals 60. With n at 20
    // the dot product is -100, so a straight run is kept. A repeated point makes both sides 0.
    return ax * bx + ay * by == length(bx, by) * length(ax, ay);
}

void removeEmpty(ClipperLib::Paths& paths) {
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [](const ClipperLib::Path& p) { return p.empty(); }),
                paths.end());
}

// Fills the gap with the last path instead of shifting the rest, so the order changes and the
// caller must look at index i again. The size test avoids moving a path onto itself.
void removeAt(ClipperLib::Paths& paths, std::size_t i) {
    if (i + 1 != paths.size()) {
        paths[i] = std::move(paths.back());
    }
    paths.pop_back();
}

// A pass of the stitcher over the layer's outlines, which it extends.
template <typename Pass>
void withOutlines(LayerSlice& layer, Pass pass) {
    SlicerLayer holder;
    holder.z = layer.z;
    // The outlines are moved out while the pass runs, so the pass must reach them through the
    // holder and not through layer.polygons.
    holder.polygons = std::move(layer.polygons);
    pass(holder);
    layer.polygons = std::move(holder.polygons);
}

} // namespace

// Removes spikes and repeated points from each path, treating it as closed. Each vertex is
// compared with the last one kept, so a spike several points long unwinds fully.
void dropReversalVertices(ClipperLib::Paths& paths) {
    ClipperLib::Path kept;
    for (std::size_t i = 0; i < paths.size();) {
        ClipperLib::Path& path = paths[i];
        const std::size_t n = path.size();
        if (n == 0) {
            ++i;
            continue;
        }
        kept.clear();
        bool changed = false;
        for (std::size_t k = 1; k <= n; ++k) {
            // Nothing is left to close the ring with, and kept.front() below would be read from an
            // empty path.
            if (k == n && kept.empty()) {
                break;
            }
            const IntPoint& c = path[k - 1];
            // Until something is kept, the path's last point serves as the predecessor; at the
            // end, the first kept point serves as the successor.
            const IntPoint& l = kept.empty() ? path[n - 1] : kept.back();
            const IntPoint& next = k < n ? path[k] : kept.front();
            if (turnsBack(l, c, next)) {
                changed = true;
                // Once c is gone, the last kept vertex meets next directly and may now turn back
                // itself.
                while (kept.size() >= 2 && turnsBack(kept[kept.size() - 2], kept.back(), next)) {
                    kept.pop_back();
                }
            } else {
                kept.push_back(c);
            }
        }
        if (!changed) {
            // A path that lost nothing is left alone, even a single point.
            ++i;
        } else if (kept.size() < 3) {
            removeAt(paths, i);
        } else {
            path.swap(kept);
            ++i;
        }
    }
}

// Joins the open lines in two rounds with a clean-up between them, then hands what is still open
// to closeOpenPolylines. The order matters, since each step works on the lines the one before has
// left. The reference open stays valid throughout because only the outlines are moved.
void assembleLayer(LayerSlice& layer) {
    ClipperLib::Paths& open = layer.openPolylines.paths();
    if (!open.empty()) {
        withOutlines(
            layer, [&](SlicerLayer& h) { h.linkPolylineEnds(layer.openPolylines, 20000, 20000); });
    }
    removeEmpty(open);
    dropReversalVertices(open);
    removeCoveredPolygons(open);
    removeEmpty(open);
    dropReversalVertices(open);
    withOutlines(layer, [&](SlicerLayer& h) {
        h.linkPolylineEnds(layer.openPolylines, 100000000, 100000000);
        h.closeGapsAlongPolygons(layer.openPolylines);
    });
    if (!open.empty()) {
        closeOpenPolylines(layer.polygons.paths(), open);
    }
    removeEmpty(open);
}

// Simplifies, removes spikes and then offsets. With the offset disabled or near zero the outlines
// are not united here, as that happens inside PolygonGroup::offset.
void finishLayer(LayerSlice& layer, std::int64_t minSegmentLengthSq, std::int64_t maxDeviationSq,
                 float offsetUnits, bool offsetEnabled) {
    ClipperLib::Paths& paths = layer.polygons.paths();
    for (std::size_t i = 0; i < paths.size();) {
        PolygonRef(paths[i]).simplify(minSegmentLengthSq, maxDeviationSq);
        // simplify can empty a path. removeAt then puts an unvisited path at i, so the index
        // advances only when the path stays.
        if (paths[i].size() < 3) {
            removeAt(paths, i);
        } else {
            ++i;
        }
    }
    dropReversalVertices(paths);
    if (offsetEnabled && std::fabs(offsetUnits) > 1e-6f) {
        // An offset past the 32-bit range (2,147 model units) is clamped to it.
        const std::int64_t d =
            std::clamp<std::int64_t>(toScaledUnits(offsetUnits), INT32_MIN, INT32_MAX);
        paths = PolygonGroup::offset(paths, static_cast<std::int32_t>(d), ClipperLib::jtMiter, 1.2);
    }
}

} // namespace facetweave
