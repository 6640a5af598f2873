/*
 * Splits a mesh at a height in one pass over its faces, then finishes each requested side
 * separately. For each face near the plane the pass derives a cut line, files it with the sides it
 * bounds, and copies the face whole or splits it. Both sides start with a copy of the input
 * vertices, so an index below the input count means the same vertex everywhere and a higher one is
 * a new cut point; this holds until the final compaction. Capping needs the complete lines and
 * plane vertices, so it can only follow the whole pass.
 */
#include "engine/slicing/MeshCut.hpp"

#include "engine/geometry/ops/Triangulation.hpp"
#include "engine/model/IndexedMeshEditing.hpp"
#include "engine/model/MeshEdgeIds.hpp"
#include "engine/slicing/FacetSlicer.hpp"
#include "engine/slicing/SliceChaining.hpp"
#include "engine/utils/LogLine.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace Plyvex {

namespace {

// In millimetres, inclusive and applied per axis: points match within a square or cube window, not
// a distance.
constexpr float tolerance = 0.001f;

bool near_plane(float h, float z) {
    return std::abs(h - z) <= tolerance;
}

// The index breaks ties, which makes the order total and puts input vertices before new ones at
// the same position.
bool cap_point_less(const CapPoint& a, const CapPoint& b) {
    return std::tie(a.x, a.y, a.index) < std::tie(b.x, b.y, b.index);
}

// One side of the cut: its mesh (null when not asked for), its cut lines and
// the indices of its vertices on the plane.
struct CutSide {
    IndexedMesh* mesh = nullptr;
    SliceLines lines;
    // May hold repeats, as neighbouring edges share vertices; cap_cut_surface sorts and removes
    // them.
    std::vector<int32_t> cap_vertices;

    // Skipping a missing side here lets split_face pass the -1 indices of such a side without
    // testing for them.
    void add_face(int32_t a, int32_t b, int32_t c) {
        if (mesh != nullptr && a != b && b != c && a != c)
            mesh->indices.push_back({a, b, c});
    }
};

// The isolated corner of a face crossing the plane and, when one corner lies
// on the plane, the other candidate (-1 = none).
std::pair<int, int> isolated_corner(const FacetCorners& c, float h) {
    // The corner numbers sum to 3, so remaining(1, 0) is 2.
    auto remaining = [](int a, int b) { return 3 - a - b; };
    // With one corner on the plane and the others on opposite sides, the first candidate is the
    // corner above and the second the one below. Only the edge between those two is crossed, and
    // it starts at just one of them, so split_face may need to try both.
    if (near_plane(h, c[0].z())) {
        const int k = h < c[1].z() ? 1 : 2;
        return {k, remaining(k, 0)};
    }
    if (near_plane(h, c[1].z())) {
        const int k = c[2].z() > h ? 2 : 0;
        return {k, remaining(k, 1)};
    }
    if (near_plane(h, c[2].z())) {
        const int k = c[0].z() > h ? 0 : 1;
        return {k, remaining(k, 2)};
    }
    // No corner is on the plane, so the one alone on its side is wanted. For heights 5, 1, 6 and h
    // = 3 the flags are true, false, true: corners 0 and 1 differ, 2 differs from 1, so corner 1
    // is isolated.
    const bool above0 = c[0].z() > h, above1 = c[1].z() > h, above2 = c[2].z() > h;
    if (above0 == above1)
        return {2, -1};
    return {above2 != above1 ? 1 : 0, -1};
}

// Good for a single run: the lines pile up in the sides and their cap vertices are moved away at
// the end. The input mesh is held by reference and must outlive the cutter.
class MeshCutter {
public:
    MeshCutter(const IndexedMesh& mesh, float h, IndexedMesh* upper, IndexedMesh* lower)
        : m_mesh(mesh), m_h(h), m_upper{upper, {}, {}}, m_lower{lower, {}, {}} {
        for (IndexedMesh* out : {upper, lower}) {
            if (out == nullptr)
                continue;
            // The outputs must be distinct from the input, whose faces would otherwise be cleared
            // here before they are read. Copying all vertices keeps the input's face indices valid
            // on both sides.
            out->indices.clear();
            out->properties.clear();
            out->vertices = mesh.vertices;
            out->indices.reserve(mesh.indices.size());
        }
    }

    void run(bool triangulate) {
        // Only faces reaching the plane make lines, and every face on an edge
        // the plane crosses reaches it: numbering their edges alone links the
        // lines exactly as numbering all edges would.
        FaceMask reaching(m_mesh.indices.size());
        for (size_t f = 0; f < m_mesh.indices.size(); ++f) {
            const Vec3i32& face = m_mesh.indices[f];
            const float z0 = m_mesh.vertices[size_t(face[0])].z();
            const float z1 = m_mesh.vertices[size_t(face[1])].z();
            const float z2 = m_mesh.vertices[size_t(face[2])].z();
            if (reaches_plane(std::min({z0, z1, z2}), std::max({z0, z1, z2})))
                reaching.set(f);
        }
        // The result is indexed by face number over the whole mesh. The mask must use the same
        // reaches_plane test as cut_face, because the ids of a face outside it carry no usable
        // numbering.
        const std::vector<Vec3i32> edge_ids = indexed_mesh_edge_ids_masked(m_mesh, reaching);
        for (size_t f = 0; f < m_mesh.indices.size(); ++f)
            cut_face(m_mesh.indices[f], edge_ids[f]);
        // Taken from the input, not from a side, since the sides have grown by their cut points by
        // now.
        const size_t n = m_mesh.vertices.size();
        if (m_upper.mesh != nullptr)
            cap_cut_surface(*m_upper.mesh, m_upper.lines, std::move(m_upper.cap_vertices), n, m_h,
                            triangulate, true, m_plane_vertices);
        if (m_lower.mesh != nullptr)
            cap_cut_surface(*m_lower.mesh, m_lower.lines, std::move(m_lower.cap_vertices), n, m_h,
                            triangulate, false, m_plane_vertices);
    }

private:
    bool reaches_plane(float zmin, float zmax) const {
        // The slack of 0.0001 mm is narrower than the cut tolerance: a face whose top is 0.0005
        // below h has corners on the plane but makes no line. The sums run in double because float
        // steps from 2048 mm upward are about 0.00024 and would swallow the slack.
        return double(zmin) - 1e-4 < double(m_h) && double(m_h) < double(zmax) + 1e-4;
    }

    void cut_face(const Vec3i32& face, const Vec3i32& edge_ids) {
        const float h = m_h;
        const FacetCorners c{m_mesh.vertices[size_t(face[0])], m_mesh.vertices[size_t(face[1])],
                             m_mesh.vertices[size_t(face[2])]};
        const float zmin = std::min({c[0].z(), c[1].z(), c[2].z()});
        const float zmax = std::max({c[0].z(), c[1].z(), c[2].z()});
        // Done for every face, including those that make no line, so that the cap can reuse any
        // input vertex on the plane; a vertex shared by several faces is stored once.
        for (int k = 0; k < 3; ++k)
            if (near_plane(h, c[size_t(k)].z()))
                m_plane_vertices.try_emplace(face[k], c[size_t(k)]);
        // Ties within the tolerance go to corner 1, then 2, then 0: heights 0, 0, 5 give 1.
        const int lowest = std::abs(c[1].z() - zmin) <= tolerance   ? 1
                           : std::abs(c[2].z() - zmin) <= tolerance ? 2
                                                                    : 0;
        SliceLine line;
        FacetLineResult result = FacetLineResult::NoLine;
        if (reaches_plane(zmin, zmax)) {
            FacetCorners scaled = c;
            // Only x and y go to units of 1e-6 mm (10 mm becomes 10,000,000); z stays in
            // millimetres to be compared with h. cut_points_at reverses this scaling.
            for (Vec3f& v : scaled)
                v = Vec3f(float(double(v.x()) / 1e-6), float(double(v.y()) / 1e-6), v.z());
            result = cut_facet_at_plane(h, scaled, face, edge_ids, lowest,
                                        std::abs(zmin - zmax) <= tolerance, line);
            if (result != FacetLineResult::NoLine)
                file_line(line);
        }

        // The tolerance keeps barely crossing faces whole: with h = 10, corners at 9.9995, 12 and
        // 12 go to upper unsplit. A flat face at 10.0005 also goes to upper, so just the faces
        // with all corners exactly at h end up on neither side.
        if (zmin > h || (near_plane(h, zmin) && zmax > h)) {
            m_upper.add_face(face[0], face[1], face[2]);
        } else if (zmax < h || (near_plane(h, zmax) && zmin < h)) {
            m_lower.add_face(face[0], face[1], face[2]);
        } else if (near_plane(h, zmax)) {
            // Lying in the plane: the caps stand for it.
        } else if (zmin < h && h < zmax) {
            split_face(face, c, edge_ids, result != FacetLineResult::NoLine ? &line : nullptr);
        }
    }

    void file_line(const SliceLine& line) {
        switch (line.edge_kind) {
        // A crossing line bounds both parts. A top edge belongs to a face below the plane and so
        // closes the lower part alone, a bottom edge the upper part alone. Their ends are input
        // vertices, which must be listed for welding because no new vertex is made for them.
        case SliceEdgeKind::Crossing:
            m_upper.lines.push_back(line);
            m_lower.lines.push_back(line);
            break;
        case SliceEdgeKind::TopEdge:
            m_lower.lines.push_back(line);
            m_lower.cap_vertices.push_back(line.start_vertex);
            m_lower.cap_vertices.push_back(line.end_vertex);
            break;
        case SliceEdgeKind::BottomEdge:
            m_upper.lines.push_back(line);
            m_upper.cap_vertices.push_back(line.start_vertex);
            m_upper.cap_vertices.push_back(line.end_vertex);
            break;
        // Lines of horizontal faces are dropped here and bound neither part.
        default:
            break;
        }
    }

    // The cut points of a face whose edge k (from corner k) the line crosses.
    bool cut_points_at(const SliceLine* line, const Vec3i32& edge_ids, int k, Vec3f& p01,
                       Vec3f& p20) const {
        // No line, or no second candidate corner (-1), means there is nothing to match.
        if (line == nullptr || k < 0)
            return false;
        const int32_t edge = edge_ids[k];
        auto unscaled = [this](const Point& p) {
            return Vec3f(float(double(p.x) * 1e-6), float(double(p.y) * 1e-6), m_h);
        };
        // The line may run either way, so its ends are swapped where needed: p01 is always the
        // point on edge k and p20 the other end.
        if (edge == line->start_edge) {
            p01 = unscaled(line->start);
            p20 = unscaled(line->end);
            return true;
        }
        if (edge == line->end_edge) {
            p01 = unscaled(line->end);
            p20 = unscaled(line->start);
            return true;
        }
        return false;
    }

    // The index of a cut point on both sides: a corner within the tolerance
    // (tried in the given order), else a new vertex of each given side.
    struct CutPoint {
        int32_t upper;
        int32_t lower;
        bool created;
    };
    CutPoint cut_point_index(const Vec3f& p, const FacetCorners& c, const Vec3i32& face,
                             std::array<int, 3> order) {
        for (int k : order) {
            const Vec3f& v = c[size_t(k)];
            // A match gives one index for both sides, which is valid because both begin with the
            // input's vertices.
            if (std::abs(v.x() - p.x()) <= tolerance && std::abs(v.y() - p.y()) <= tolerance &&
                std::abs(v.z() - p.z()) <= tolerance)
                return {face[k], face[k], false};
        }
        // Each split face makes its own points, so the two faces at a crossed edge create
        // coincident vertices that stay separate until cap_cut_surface welds them.
        CutPoint out{-1, -1, true};
        for (CutSide* side : {&m_upper, &m_lower}) {
            if (side->mesh == nullptr)
                continue;
            const auto index = int32_t(side->mesh->vertices.size());
            side->mesh->vertices.push_back(p);
            side->cap_vertices.push_back(index);
            (side == &m_upper ? out.upper : out.lower) = index;
        }
        return out;
    }

    void split_face(const Vec3i32& face, const FacetCorners& c, const Vec3i32& edge_ids,
                    const SliceLine* line) {
        auto [k, j] = isolated_corner(c, m_h);
        Vec3f p01, p20;
        if (!cut_points_at(line, edge_ids, k, p01, p20)) {
            k = j;
            if (!cut_points_at(line, edge_ids, k, p01, p20)) {
                // No cut points for this face: it is left out of both parts.
                LogLine(scrivo::Level::warn) << "cut_mesh:error:could not find isolated_vertex";
                return;
            }
        }
        // Renumbering cyclically from the isolated corner keeps the face's winding: k = 2 gives
        // the order 2, 0, 1.
        const int i0 = k, i1 = (k + 1) % 3, i2 = (k + 2) % 3;
        const int32_t w0 = face[i0], w1 = face[i1], w2 = face[i2];
        const CutPoint a = cut_point_index(p01, c, face, {i1, i0, i2});
        const CutPoint b = cut_point_index(p20, c, face, {i2, i0, i1});
        const bool isolated_above = c[size_t(i0)].z() > m_h;
        CutSide& near = isolated_above ? m_upper : m_lower;
        CutSide& far = isolated_above ? m_lower : m_upper;
        auto near_of = [&](const CutPoint& p) { return isolated_above ? p.upper : p.lower; };
        auto far_of = [&](const CutPoint& p) { return isolated_above ? p.lower : p.upper; };
        // The isolated corner keeps one triangle; the rest is the quad w1, w2, b, a, divided along
        // the diagonal from w2 to a.
        if (a.created && b.created) {
            near.add_face(w0, near_of(a), near_of(b));
            far.add_face(w1, w2, far_of(a));
            far.add_face(w2, far_of(b), far_of(a));
        } else if (a.created) {
            near.add_face(w0, near_of(a), w2);
            far.add_face(w1, w2, far_of(a));
        } else if (b.created) {
            near.add_face(w0, w1, near_of(b));
            far.add_face(w1, w2, far_of(b));
        }
    }

    const IndexedMesh& m_mesh;
    float m_h;
    CutSide m_upper;
    CutSide m_lower;
    PlaneVertexMap m_plane_vertices;
};

// The first kept cap point within the tolerance of (x, y): forward from the
// exact lower bound, then backward, each scan stopping once x is too far.
int32_t find_cap_point(const std::vector<CapPoint>& points, float x, float y) {
    // INT32_MIN sorts the probe before every point at the same x and y, so the forward scan starts
    // at the lowest index there.
    const auto start =
        std::lower_bound(points.begin(), points.end(), CapPoint{x, y, INT32_MIN}, cap_point_less);
    for (auto it = start; it != points.end() && it->x - x <= tolerance; ++it)
        if (std::abs(it->y - y) <= tolerance)
            return it->index;
    for (auto it = start; it != points.begin();) {
        --it;
        if (x - it->x > tolerance)
            break;
        if (std::abs(it->y - y) <= tolerance)
            return it->index;
    }
    return -1;
}

// The plane vertices sorted by x, so that a cap corner finds the lowest-indexed
// one within the tolerance by a short scan instead of a walk over all of them
// (a cut along a ring of vertices would otherwise be quadratic).
class PlaneVertexSearch {
public:
    explicit PlaneVertexSearch(const PlaneVertexMap& vertices) {
        m_by_x.reserve(vertices.size());
        for (const auto& [index, v] : vertices)
            m_by_x.push_back({v, index});
        std::sort(m_by_x.begin(), m_by_x.end(), [](const Entry& a, const Entry& b) {
            return std::tie(a.position.x(), a.index) < std::tie(b.position.x(), b.index);
        });
    }

    // The lowest index whose vertex lies within the tolerance of p in x, y
    // and z; -1 when none does.
    int32_t first_near(const Vec3f& p) const {
        // The window is twice the tolerance wide on each side, so rounding in
        // the bounds never hides a vertex the exact test accepts.
        const float from = p.x() - 2 * tolerance;
        const float to = p.x() + 2 * tolerance;
        auto it = std::lower_bound(m_by_x.begin(), m_by_x.end(), from,
                                   [](const Entry& e, float x) { return e.position.x() < x; });
        // The scan can't stop at the first hit, as x order is not index order: if vertex 7 at x =
        // 1.0 and vertex 3 at x = 1.0005 both match, 3 must win.
        int32_t best = -1;
        for (; it != m_by_x.end() && it->position.x() <= to; ++it) {
            const Vec3f& v = it->position;
            if (std::abs(v.x() - p.x()) <= tolerance && std::abs(v.y() - p.y()) <= tolerance &&
                std::abs(v.z() - p.z()) <= tolerance && (best < 0 || it->index < best))
                best = it->index;
        }
        return best;
    }

private:
    struct Entry {
        Vec3f position;
        int32_t index;
    };
    std::vector<Entry> m_by_x;
};

} // namespace

// The edge walk is shared code; this function supplies the tolerance test and decides what an edge
// lying in the plane becomes.
FacetLineResult cut_facet_at_plane(float h, const FacetCorners& corners, const Vec3i32& vertex_ids,
                                   const Vec3i32& edge_ids, int lowest, bool horizontal,
                                   SliceLine& line) {
    return detail::walk_facet_edges(
        h, corners, vertex_ids, edge_ids, lowest, line, [h](float z) { return near_plane(h, z); },
        [&](int k, int kn, SliceLine& l) {
            if (horizontal) {
                const Vec3f& a = corners[0];
                const Vec3f& b = corners[1];
                const Vec3f& c = corners[2];
                // Twice the signed area of the projected facet, of which just the sign matters; a
                // clockwise facet gets its edge reversed.
                const double cross = (double(b.x()) - a.x()) * (double(c.y()) - b.y()) -
                                     (double(b.y()) - a.y()) * (double(c.x()) - b.x());
                if (cross < 0)
                    detail::set_edge_line(l, SliceEdgeKind::Horizontal, corners, vertex_ids, kn, k);
                else
                    detail::set_edge_line(l, SliceEdgeKind::Horizontal, corners, vertex_ids, k, kn);
                return FacetLineResult::EdgeLineAbove;
            }
            // The corner after kn is the third one: k = 0 and kn = 1 give 2. Consistently wound
            // neighbours run along a shared edge in opposite directions, so swapping the ends for
            // the facet below gives both lines the same direction.
            if (h > corners[size_t((kn + 1) % 3)].z()) {
                detail::set_edge_line(l, SliceEdgeKind::TopEdge, corners, vertex_ids, kn, k);
                return FacetLineResult::SlicingLine;
            }
            detail::set_edge_line(l, SliceEdgeKind::BottomEdge, corners, vertex_ids, k, kn);
            return FacetLineResult::EdgeLineAbove;
        });
}

void cut_mesh(const IndexedMesh& mesh, float h, IndexedMesh* upper, IndexedMesh* lower,
              bool triangulate_caps) {
    if (upper == nullptr && lower == nullptr)
        return;
    LogLine() << "cut_mesh - slicing object";
    // Runs before the cutter is built, because its constructor overwrites the outputs; when this
    // throws they are still untouched.
    check_slicing_extent(mesh.vertices, VertexPlacement::scaled());
    MeshCutter cutter(mesh, h, upper, lower);
    cutter.run(triangulate_caps);
}

void cap_cut_surface(IndexedMesh& side, const SliceLines& lines, std::vector<int32_t> cap_vertices,
                     size_t input_vertex_count, float h, bool triangulate, bool normals_down,
                     const PlaneVertexMap& plane_vertices) {
    const auto n = int32_t(input_vertex_count);
    std::sort(cap_vertices.begin(), cap_vertices.end());
    cap_vertices.erase(std::unique(cap_vertices.begin(), cap_vertices.end()), cap_vertices.end());
    std::vector<CapPoint> points;
    points.reserve(cap_vertices.size());
    for (int32_t i : cap_vertices)
        points.push_back({side.vertices[size_t(i)].x(), side.vertices[size_t(i)].y(), i});
    std::sort(points.begin(), points.end(), cap_point_less);

    // Coincident points weld to the first of their group; input vertices keep
    // their own index.
    std::vector<int32_t> remap(side.vertices.size() - size_t(n));
    // Entry i stands for vertex n + i and starts as itself, so points that weld to nothing keep
    // their index.
    for (size_t i = 0; i < remap.size(); ++i)
        remap[i] = n + int32_t(i);
    std::vector<bool> grouped(points.size(), false);
    std::vector<CapPoint> kept;
    for (size_t g = 0; g < points.size(); ++g) {
        if (grouped[g])
            continue;
        const CapPoint first = points[g];
        kept.push_back(first);
        // Distance is measured from the group's first point, not from neighbour to neighbour: at
        // equal y, x values 0, 0.0008 and 0.0016 weld the first two and leave the third to start
        // its own group.
        for (size_t i = g; i < points.size() && points[i].x - first.x <= tolerance; ++i) {
            if (grouped[i] || std::abs(points[i].y - first.y) > tolerance)
                continue;
            grouped[i] = true;
            if (points[i].index >= n)
                remap[size_t(points[i].index - n)] = first.index;
        }
    }
    // A collapsed face is overwritten by the last one and f stays put, so the face moved in is
    // remapped and tested next. Face order is not preserved.
    for (size_t f = 0; f < side.indices.size();) {
        Vec3i32& face = side.indices[f];
        for (int k = 0; k < 3; ++k)
            if (face[k] >= n)
                face[k] = remap[size_t(face[k] - n)];
        if (face[0] == face[1] || face[1] == face[2] || face[0] == face[2]) {
            face = side.indices.back();
            side.indices.pop_back();
        } else {
            ++f;
        }
    }

    if (triangulate) {
        const Vec3ds corners =
            triangulate_expolygons(cap_loops_to_expolygons(lines), double(h), normals_down);
        const size_t first_added = side.vertices.size();
        const PlaneVertexSearch plane_search(plane_vertices);
        // Existing vertices are tried first, so that the cap joins the cut faces instead of lying
        // beside them: input vertices on the plane, then welded cap points, then vertices this cap
        // has already added, which must match exactly.
        auto index_of = [&](const Vec3f& p) {
            if (const int32_t index = plane_search.first_near(p); index >= 0)
                return index;
            if (const int32_t index = find_cap_point(kept, p.x(), p.y()); index >= 0)
                return index;
            for (size_t i = first_added; i < side.vertices.size(); ++i)
                if (side.vertices[i] == p)
                    return int32_t(i);
            side.vertices.push_back(p);
            return int32_t(side.vertices.size() - 1);
        };
        // Corners come in threes, one triangle each; the bound also covers an empty cap.
        for (size_t i = 0; i + 2 < corners.size(); i += 3) {
            const int32_t a = index_of(corners[i].cast<float>());
            const int32_t b = index_of(corners[i + 1].cast<float>());
            const int32_t c = index_of(corners[i + 2].cast<float>());
            // Distinct corners can resolve to one vertex within the tolerance, and such a triangle
            // is left out.
            if (a != b && b != c && a != c)
                side.indices.push_back({a, b, c});
        }
    }
    // Must come last: n, remap, kept and the plane vertices all refer to the numbering before
    // unused vertices are removed.
    indexed_mesh_compact_vertices(side, true);
}

// The lines are taken by value because chaining marks them used, while the caller's list is const.
ExPolygons cap_loops_to_expolygons(SliceLines lines) {
    const Polygons loops = loops_from_lines(lines);
    ExPolygons regions;
    std::vector<double> areas;
    for (const Polygon& loop : loops) {
        const double area = loop.signed_area();
        // Loops of zero area count as outlines; areas grows in step with regions, so areas[i]
        // belongs to regions[i].
        if (area >= 0) {
            regions.emplace_back(loop);
            areas.push_back(area);
        }
    }
    // A second pass, since a hole may precede its outline in the list. The pointer to the best
    // region stays valid because regions no longer grows.
    for (const Polygon& hole : loops) {
        if (hole.signed_area() >= 0 || hole.points.empty())
            continue;
        ExPolygon* best = nullptr;
        double best_area = 0;
        // For nested outlines of area 100 and 25 that both contain the hole, the one of 25 gets
        // it; among equal areas the first stays.
        for (size_t i = 0; i < regions.size(); ++i)
            if ((best == nullptr || areas[i] < best_area) &&
                regions[i].contour.contains_point(hole.points.front(), true)) {
                best = &regions[i];
                best_area = areas[i];
            }
        if (best != nullptr)
            best->holes.push_back(hole);
    }
    return regions;
}

} // namespace Plyvex
