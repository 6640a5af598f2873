/*
 * Tests whether the straight edges around each Voronoi vertex follow one another in turning order.
 * hasConsistentVertexOrder collects the edges leaving a vertex, then gives each one with its two
 * neighbours to triple_is_bad, and the first bad triple ends the search. Coordinates are used
 * unrounded, so the answer concerns the diagram itself and not its grid points.
 */
#include "engine/walls/arachne/VoronoiVertexOrder.hpp"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>
#include <vector>

namespace Plyvex::Arachne {

namespace {

// Only orientations of the vertices as they are: the predicates are exact on
// the doubles, and points of this kernel are plain doubles, where the
// exact-construction kernel allocated a lazy number for every coordinate.
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using KPoint = Kernel::Point_2;

// An edge that runs to infinity has a null vertex.
bool finite_vertex(const VoronoiDiagram::vertex_type* v) {
    return v != nullptr && std::isfinite(v->x()) && std::isfinite(v->y());
}

KPoint kernel_point(const VoronoiDiagram::vertex_type* v) {
    return {v->x(), v->y()};
}

bool triple_is_bad(const KPoint& v, const KPoint& a, const KPoint& b, const KPoint& c) {
    // For a left turn from a to b, c is out of order when it falls between them: with a east, b
    // north and c northeast of v, the triple is bad.
    switch (CGAL::orientation(v, a, b)) {
    case CGAL::COLLINEAR:
        return CGAL::orientation(v, a, c) != CGAL::RIGHT_TURN;
    case CGAL::LEFT_TURN:
        return CGAL::orientation(v, a, c) == CGAL::LEFT_TURN &&
               CGAL::orientation(v, b, c) == CGAL::RIGHT_TURN;
    default:
        return CGAL::orientation(v, a, c) != CGAL::RIGHT_TURN &&
               CGAL::orientation(v, b, c) != CGAL::LEFT_TURN;
    }
}

} // namespace

bool hasConsistentVertexOrder(const VoronoiDiagram& diagram) {
    std::vector<const VoronoiDiagram::edge_type*> around;
    for (const VoronoiDiagram::vertex_type& vertex : diagram.vertices()) {
        around.clear();
        // A vertex needs an incident edge, since e is read before it is tested for null.
        const VoronoiDiagram::edge_type* first = vertex.incident_edge();
        const VoronoiDiagram::edge_type* e = first;
        do {
            if (e->is_linear() && finite_vertex(e->vertex0()) && finite_vertex(e->vertex1()))
                around.push_back(e);
            e = e->rot_next();
        } while (e != first && e != nullptr);
        // Two edges fit any turning order, so a check needs three.
        if (around.size() < 3)
            continue;
        const size_t n = around.size();
        for (size_t i = 0; i < n; ++i) {
            // Adding n first keeps the unsigned index from wrapping below zero: for i = 0 and n =
            // 3 it gives 2.
            const auto* prev = around[(i + n - 1) % n];
            const auto* cur = around[i];
            const auto* next = around[(i + 1) % n];
            if (triple_is_bad(kernel_point(prev->vertex0()), kernel_point(prev->vertex1()),
                              kernel_point(cur->vertex1()), kernel_point(next->vertex1())))
                return false;
        }
    }
    return true;
}

} // namespace Plyvex::Arachne
