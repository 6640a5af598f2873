/*
 * Turns each mesh facet into the line pieces from which the outlines of the slabs between
 * neighbouring planes are later closed. make_slab_lines picks the directions a facet counts for,
 * marks which of its edges border the projected set, and hands it to project_facet_to_slabs. That
 * function walks the planes the facet spans from low to high, filing the cut in each plane and,
 * for border edges, the piece between the previous plane and this one. The pieces go through a
 * SlabFiling into one flat array of lists, which make_slab_lines finally splits into the two
 * results.
 */
#include "engine/slicing/SlabProjection.hpp"

#include "engine/slicing/FacetOrderedLines.hpp"
#include "engine/slicing/FacetSlicer.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

// Where one facet's projection files its lines: list numbers of the
// collector, by direction and kind.
struct SlabFiling {
    FacetLineSink& sink;
    // First list of each kind for one direction. With 10 planes the bottom direction has bases 20
    // and 30, so its plane 3 goes to list 23 and its slab 3 to list 33.
    uint32_t at_plane_base;
    uint32_t between_base;

    void at_plane(size_t plane, const SliceLine& line) {
        sink.add(at_plane_base + uint32_t(plane), line);
    }
    void between(size_t slab, const SliceLine& line) {
        sink.add(between_base + uint32_t(slab), line);
    }
};

// One facet projected in one direction; neighbours already filtered to the
// facets of the same projected set (-1 elsewhere).
void project_facet_to_slabs(bool top, const FacetCorners& v, const Vec3i32& ids,
                            const Vec3i32& neighbours, const Vec3i32& edge_ids, int32_t edge_count,
                            const std::vector<float>& zs, SlabFiling& out) {
    // Trace with planes at 1 and 2 and a border edge rising from z 0.5 to 2.5: bottom files 0.5 to
    // 1 in slab 0 and 1 to 2 in slab 1, and drops the rest; top drops the part below 1, then files
    // 1 to 2 in slab 0 and 2 to 2.5 in slab 1.
    const FacetExtent extent = facet_extent(v);
    const auto [first, last] = facet_plane_range(zs, extent.min_z, extent.max_z);

    // Slab segments run from vertex j to vertex j + 1 seen from the top, the
    // other way seen from the bottom.
    auto slab_segment = [&](size_t slab, int j, SliceLine seg, bool runs_up) {
        seg.edge_kind = SliceEdgeKind::SlabEdge;
        const bool edge_up = v[size_t((j + 1) % 3)].z() > v[size_t(j)].z();
        // A runs_up segment was built from its lower to its upper end, so whether it already runs
        // from j to j + 1 depends on the edge's slope. A whole edge was built from j to j + 1 and
        // turns only for the bottom.
        if (runs_up && (top ? !edge_up : edge_up))
            seg.reverse();
        else if (!runs_up && !top)
            seg.reverse();
        out.between(slab, seg);
    };
    auto whole_edge = [&](size_t slab, int j) {
        const int n = (j + 1) % 3;
        SliceLine seg;
        seg.start = detail::truncated_point(v[size_t(j)]);
        seg.end = detail::truncated_point(v[size_t(n)]);
        seg.start_vertex = ids[j];
        seg.end_vertex = ids[n];
        slab_segment(slab, j, seg, false);
    };
    // The end of a plane's line on edge e, or none.
    auto end_on_edge = [](const SliceLine& l, int32_t e, Point& p) {
        // A negative id names no edge; without this test it could match a line end that has no
        // edge reference.
        if (e < 0)
            return false;
        if (l.start_edge == e) {
            p = l.start;
            return true;
        }
        if (l.end_edge == e) {
            p = l.end;
            return true;
        }
        return false;
    };
    // Lower and upper vertex of edge j as segment ends.
    auto edge_vertex = [&](int j, bool upper, Point& p, int32_t& vertex) {
        const int n = (j + 1) % 3;
        const bool edge_up = v[size_t(n)].z() > v[size_t(j)].z();
        // On a rising edge the upper vertex is n, on a falling one j; asking for the lower vertex
        // swaps the two.
        const int corner = (edge_up == upper) ? n : j;
        p = detail::truncated_point(v[size_t(corner)]);
        vertex = ids[corner];
    };

    if (!extent.horizontal() && first < last) {
        // Has no edge references yet, so at the first plane the pieces start at the edges' lower
        // vertices.
        SliceLine prev;
        for (size_t i = first; i < last; ++i) {
            SliceLine cur;
            const FacetLineResult r =
                slice_facet_at_plane(zs[i], v, ids, edge_ids, extent.lowest, cur);
            if (r != FacetLineResult::NoLine) {
                bool file = true;
                if (cur.edge_kind == SliceEdgeKind::TopEdge ||
                    cur.edge_kind == SliceEdgeKind::BottomEdge) {
                    const int32_t vertex =
                        cur.edge_kind == SliceEdgeKind::TopEdge ? cur.end_vertex : cur.start_vertex;
                    const int k = vertex == ids[0] ? 0 : vertex == ids[1] ? 1 : 2;
                    // An edge shared within the set is no border. The facet that has it as top
                    // edge files it as InnerTopEdge, a kind make_slab_loops skips on neither side
                    // of a slab; the facet that has it as bottom edge files nothing, so such a
                    // pair does not file it twice.
                    if (neighbours[k] != -1) {
                        if (cur.edge_kind == SliceEdgeKind::TopEdge)
                            cur.edge_kind = SliceEdgeKind::InnerTopEdge;
                        else
                            file = false;
                    }
                }
                if (file) {
                    // Must follow the vertex lookup above, which relies on the direction as
                    // sliced. The segments below do not mind the reversal, since end_on_edge tests
                    // both ends.
                    if (!top)
                        cur.reverse();
                    out.at_plane(i, cur);
                }
            }
            if (top ? i > 0 : true) {
                const size_t slab = top ? i - 1 : i;
                for (int j = 0; j < 3; ++j) {
                    if (neighbours[j] != -1)
                        continue;
                    const int32_t e = edge_ids[j];
                    Point at_cur, at_prev;
                    const bool c = end_on_edge(cur, e, at_cur);
                    const bool p = end_on_edge(prev, e, at_prev);
                    SliceLine seg;
                    if (c || p) {
                        if (p) {
                            seg.start = at_prev;
                            seg.start_edge = e;
                        } else {
                            edge_vertex(j, false, seg.start, seg.start_vertex);
                        }
                        if (c) {
                            seg.end = at_cur;
                            // One edge can cut both planes of a slab. With 100 edges, edge 7 ends
                            // as 7 below and 107 above, so chaining cannot mistake one cut for the
                            // other.
                            seg.end_edge = e + edge_count;
                        } else {
                            edge_vertex(j, true, seg.end, seg.end_vertex);
                        }
                        slab_segment(slab, j, seg, true);
                    } else {
                        const float zj = v[size_t(j)].z(), zn = v[size_t((j + 1) % 3)].z();
                        // Neither plane's line ends on this edge, so it lies wholly inside the
                        // slab or wholly outside. With planes at 1 and 2, an edge from 1.2 to 1.7
                        // passes, as does one from vertex to vertex at exactly 1 and 2; one from 2
                        // to 3 fails here and is left to the next slab.
                        if (zs[i] > std::min(zj, zn) &&
                            (i == first || std::max(zj, zn) > zs[i - 1]))
                            whole_edge(slab, j);
                    }
                }
            }
            // This plane is the floor of the next slab, so an edge's next piece starts at the very
            // point where this one ended.
            prev = cur;
        }
        // The part of the facet above the last plane it spans.
        if (top || last < zs.size()) {
            const size_t slab = top ? last - 1 : last;
            for (int j = 0; j < 3; ++j) {
                if (neighbours[j] != -1)
                    continue;
                const int32_t e = edge_ids[j];
                Point at_prev;
                if (end_on_edge(prev, e, at_prev)) {
                    SliceLine seg;
                    seg.start = at_prev;
                    seg.start_edge = e;
                    edge_vertex(j, true, seg.end, seg.end_vertex);
                    slab_segment(slab, j, seg, true);
                } else if (std::max(v[size_t(j)].z(), v[size_t((j + 1) % 3)].z()) > zs[last - 1]) {
                    whole_edge(slab, j);
                }
            }
        }
        return;
    }
    // The kind and plane chosen here put the facet into a single slab, the one above it. Top lines
    // go to plane `first` as BottomEdge, which is skipped as an upper side; bottom lines go one
    // plane higher as TopEdge, which is skipped as a lower side.
    if (extent.horizontal() && first < last) {
        // A horizontal facet lying in plane `first`.
        const size_t plane = top ? first : first + 1;
        if (plane >= zs.size())
            return;
        for (int j = 0; j < 3; ++j) {
            if (neighbours[j] != -1)
                continue;
            SliceLine l;
            detail::set_edge_line(l, top ? SliceEdgeKind::BottomEdge : SliceEdgeKind::TopEdge, v,
                                  ids, j, (j + 1) % 3);
            out.at_plane(plane, l);
        }
        return;
    }
    // Within one slab.
    if (top ? last == 0 : first == zs.size())
        return;
    // The facet touches no plane, so first equals last. Between planes 1 and 2 both are 2, which
    // gives top slab 1 and bottom slab 2, the same gap under each direction's numbering.
    const size_t slab = top ? last - 1 : first;
    for (int j = 0; j < 3; ++j)
        if (neighbours[j] == -1)
            whole_edge(slab, j);
}

} // namespace

std::pair<SlabLines, SlabLines>
make_slab_lines(const std::vector<Vec3f>& vertices, const std::vector<Vec3i32>& facets,
                const std::vector<Vec3i32>& facet_neighbours,
                const std::vector<Vec3i32>& facet_edge_ids, int32_t edge_count,
                const std::vector<FacetFacing>& facings, const std::vector<float>& zs,
                bool want_top, bool want_bottom, const std::function<void()>& cancel) {
    check_slicing_extent(vertices, VertexPlacement::unchanged());
    const size_t planes = zs.size();
    // Lists: top at-plane, top between, bottom at-plane, bottom between.
    auto lists =
        collect_facet_lines(facets.size(), 4 * planes, cancel, [&](size_t f, FacetLineSink& sink) {
            const Vec3i32& face = facets[f];
            const FacetCorners v{vertices[size_t(face[0])], vertices[size_t(face[1])],
                                 vertices[size_t(face[2])]};
            const FacetFacing facing = facings[f];
            auto project = [&](bool top, FacetFacing own) {
                Vec3i32 neighbours = facet_neighbours[f];
                for (int k = 0; k < 3; ++k) {
                    const int32_t n = neighbours[k];
                    // A neighbour facing another way ends the projected set, so the shared edge
                    // becomes a border. Degenerate neighbours stay, because they are projected in
                    // both directions themselves; vertical ones are projected in neither.
                    if (n != -1 && facings[size_t(n)] != own &&
                        facings[size_t(n)] != FacetFacing::Degenerate)
                        neighbours[k] = -1;
                }
                SlabFiling filing{sink, uint32_t((top ? 0 : 2) * planes),
                                  uint32_t((top ? 1 : 3) * planes)};
                project_facet_to_slabs(top, v, face, neighbours, facet_edge_ids[f], edge_count, zs,
                                       filing);
            };
            if (want_top && (facing == FacetFacing::Upward || facing == FacetFacing::Degenerate))
                project(true, FacetFacing::Upward);
            if (want_bottom &&
                (facing == FacetFacing::Downward || facing == FacetFacing::Degenerate))
                project(false, FacetFacing::Downward);
        });
    std::pair<SlabLines, SlabLines> out;
    auto take = [&](SlabLines& side, size_t base) {
        side.at_plane.assign(std::make_move_iterator(lists.begin() + long(base * planes)),
                             std::make_move_iterator(lists.begin() + long((base + 1) * planes)));
        side.between_planes.assign(
            std::make_move_iterator(lists.begin() + long((base + 1) * planes)),
            std::make_move_iterator(lists.begin() + long((base + 2) * planes)));
    };
    if (want_top)
        take(out.first, 0);
    if (want_bottom)
        take(out.second, 2);
    return out;
}

} // namespace Plyvex
