#pragma once

// The colour graph of a layer: the coloured contour pieces as border arcs and
// the Voronoi edges that separate differently coloured stretches as inner
// arcs, whose faces are the layer's areas per colour.

#include "engine/geometry/Point.hpp"
#include "engine/multimaterial/ContourPiece.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plyvex {

struct GraphArc {
    size_t from = 0;
    size_t to = 0;
    // The piece's colour for a border arc, -1 for an inner arc.
    int32_t colour = -1;
    enum Kind : int32_t { border = 0, inner = 1 } kind = border;
};

struct GraphNode {
    Vec2d position = Vec2d::Zero();
    // Arcs starting here, in the order they were registered.
    std::vector<size_t> arcs;
};

struct ColourGraph {
    std::vector<GraphNode> nodes;
    // Never shrinks: removing an arc unregisters it from its node.
    std::vector<GraphArc> arcs;
    // The contour points come first, node i the start of flattened piece i.
    size_t border_nodes = 0;
    std::vector<size_t> first_node;
    std::vector<size_t> piece_count;

    bool is_border(size_t node) const { return node < border_nodes; }
    // Adds the arc unless one already joins the two nodes; an inner arc is
    // added in both directions, a border arc only from `from`.
    void append_arc(size_t from, size_t to, int32_t colour, GraphArc::Kind kind);
    // Unregisters from `from` the first arc leading to `to`.
    void unlink(size_t from, size_t to);
    // Chains of inner arcs ending in an inner node with a single arc removed.
    void prune_dangling_nodes();
};

// The graph of the coloured contours of one layer (closed, in contour
// order). Zero-length pieces are dropped first, their neighbours joining;
// every kept piece gets its contour and line index.
ColourGraph build_colour_graph(std::vector<ColouredContour>& contours);

} // namespace Plyvex
