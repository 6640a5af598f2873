#pragma once

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Line.hpp"
#include "engine/geometry/ThickPolyline.hpp"
#include "engine/geometry/VoronoiDiagram.hpp"

#include <vector>

namespace Plyvex {

// State of one pair of twin half-edges while centre lines are collected. The
// widths run along the even half-edge of the pair; the odd one reads them
// reversed.
struct CenterlineEdgeData {
    bool active = false;
    double width_start = 0;
    double width_end = 0;
};

// Walks the Voronoi diagram of a region's outline into raw centre lines: the
// diagram edges inside the region whose width lies in [min_width, max_width],
// chained while exactly one edge continues a chain. Used once per region.
class CenterlineBuilder {
public:
    // Widths in units.
    CenterlineBuilder(double min_width, double max_width, const ExPolygon& region);

    // Builds the diagram and appends one chain per run of accepted edges.
    void build(ThickPolylines& out);
    // Width test of one finite edge; on success the widths go to its pair.
    bool validate_edge(const VoronoiDiagram::edge_type& edge);
    // Extends the chain from the end of the edge while exactly one active
    // edge continues it; marks the chain's second end free where none does.
    void walk_neighbours(const VoronoiDiagram::edge_type& edge, ThickPolyline& chain);

private:
    size_t pair_index(const VoronoiDiagram::edge_type& edge) const;
    bool is_even(const VoronoiDiagram::edge_type& edge) const;
    // The outline segment or outline point a cell belongs to, its distance
    // to p doubled.
    double width_to_source(const VoronoiDiagram::cell_type& cell, const Point& p) const;

    // Not owned; must outlive the builder.
    const ExPolygon& region;
    // The region's outline segments; a diagram cell's source index points
    // into this list.
    Lines lines;
    double min_width;
    double max_width;
    VoronoiDiagram diagram;
    std::vector<CenterlineEdgeData> edge_data;
};

// Joins chains whose ends meet, reversing them as needed, in list order:
// each chain not free at both ends absorbs the later chains it meets, its
// widths followed by theirs. The last step of ExPolygon::thick_centerlines.
void join_chains_at_common_ends(ThickPolylines& chains);

} // namespace Plyvex
