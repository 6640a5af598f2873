// CGAL's verdict on a triangle mesh given as plain arrays (see the header).

#include "testing/CgalMeshValidity.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <utility>

#ifdef PLYVEX_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>
#endif

namespace testing_support {

namespace {

// One face's use of one edge. Both faces at an edge get the same key whichever way they run it:
// face (5, 2, 7) gives 2-5 backward, 2-7 forward and 5-7 backward.
struct EdgeUse {
    uint64_t key; // smaller corner in the high half, larger in the low
    bool forward; // the face runs it from the smaller corner to the larger
};

// Counts boundary, non-manifold and inconsistently wound edges from a sorted
// list of edge uses (cheaper than a map on large meshes).
void count_edges(std::vector<EdgeUse>& uses, MeshValidity& report) {
    // Sorting puts the uses of an edge side by side, so one pass can take each run of equal keys
    // as one edge.
    std::sort(uses.begin(), uses.end(), [](const EdgeUse& a, const EdgeUse& b) {
        return a.key != b.key ? a.key < b.key : a.forward < b.forward;
    });
    for (size_t i = 0; i < uses.size();) {
        size_t j = i;
        size_t forward = 0;
        while (j < uses.size() && uses[j].key == uses[i].key) {
            forward += uses[j].forward ? 1 : 0;
            ++j;
        }
        const size_t count = j - i;
        // Two faces that agree run their edge in opposite directions, so exactly one of the two
        // uses is forward; 0 or 2 means they are wound against each other. An edge with three uses
        // counts once as non-manifold, and its winding is not looked at.
        if (count == 1)
            ++report.boundary_edges;
        else if (count > 2)
            ++report.non_manifold_edges;
        else if (forward != 1)
            ++report.inconsistent_edges;
        i = j;
    }
}

} // namespace

std::string MeshValidity::describe() const {
    std::ostringstream out;
    out << vertices << " vertices, " << faces << " faces: " << boundary_edges << " boundary edges, "
        << non_manifold_edges << " non-manifold edges, " << inconsistent_edges
        << " inconsistently wound edges, " << degenerate_faces << " faces with a repeated corner; ";
    // The closed, outward and intersection figures are printed only for a built mesh; until then
    // they hold their initial values, which would read as findings.
    if (!available)
        out << "CGAL not available";
    else if (!built)
        out << "CGAL cannot build it (" << reason << ")";
    else
        out << (closed ? "closed" : "not closed") << ", "
            << (outward ? "outward oriented" : "not outward oriented") << ", "
            << self_intersecting_pairs << " self-intersecting face pairs";
    for (const auto& pair : first_intersecting_pairs)
        out << " (faces " << pair[0] << ", " << pair[1] << ")";
    out << ", volume " << volume;
    return out.str();
}

// A fault that stops the check leaves the later figures at their initial values. A corner out of
// range in face 2, for instance, leaves the edge counts at 0 and a volume summed over faces 0 and
// 1 alone.
MeshValidity cgal_mesh_validity(const std::vector<std::array<double, 3>>& vertices,
                                const std::vector<std::array<int, 3>>& faces) {
    MeshValidity report;
    report.vertices = vertices.size();
    report.faces = faces.size();
#ifdef PLYVEX_HAVE_CGAL
    report.available = true;
#endif
    for (size_t v = 0; v < vertices.size(); ++v) {
        const auto& p = vertices[v];
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            report.reason = "vertex " + std::to_string(v) + " is not finite";
            return report;
        }
    }
    // Signed, so that with no vertices the message below reads "outside 0..-1" instead of showing
    // a wrapped number.
    const int64_t count = int64_t(vertices.size());
    std::vector<EdgeUse> uses;
    uses.reserve(faces.size() * 3);
    for (size_t f = 0; f < faces.size(); ++f) {
        const auto& face = faces[f];
        for (const int corner : face) {
            if (corner < 0 || corner >= count) {
                report.reason = "face " + std::to_string(f) + " has corner " +
                                std::to_string(corner) + " outside 0.." + std::to_string(count - 1);
                return report;
            }
        }
        // A face such as (1, 1, 2) would use edge 1-2 twice by itself and upset that edge's count,
        // so it adds no edges; a neighbour may then show a boundary edge there.
        if (face[0] == face[1] || face[1] == face[2] || face[2] == face[0]) {
            ++report.degenerate_faces;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const uint64_t a = uint32_t(face[k]);
            const uint64_t b = uint32_t(face[(k + 1) % 3]);
            uses.push_back({a < b ? a << 32 | b : b << 32 | a, a < b});
        }
        const auto& a = vertices[size_t(face[0])];
        const auto& b = vertices[size_t(face[1])];
        const auto& c = vertices[size_t(face[2])];
        // This is a . (b x c) / 6: the corners (1,0,0), (0,1,0), (0,0,1) give 1/6, and the reverse
        // winding gives -1/6. For a closed, consistently wound mesh the sum does not depend on
        // where the origin lies; for an open one it does.
        report.volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                          a[2] * (b[0] * c[1] - b[1] * c[0])) /
                         6.0;
    }
    count_edges(uses, report);
#ifdef PLYVEX_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Point = Kernel::Point_3;
    using SurfaceMesh = CGAL::Surface_mesh<Point>;
    namespace PMP = CGAL::Polygon_mesh_processing;
    // Boundary edges are not a reason to stop: an open mesh can be built and is then reported as
    // not closed.
    if (report.degenerate_faces > 0 || report.non_manifold_edges > 0 ||
        report.inconsistent_edges > 0) {
        report.reason = "faces with a repeated corner, non-manifold edges or faces wound "
                        "against each other";
        return report;
    }
    // Built face by face: CGAL's polygon-soup check does the same edge work
    // again through maps, and that is most of the time on a large mesh.
    SurfaceMesh mesh;
    // A closed triangle mesh has three edges for every two faces, so 12 faces need 18. An open
    // mesh has more, which is fine because this only reserves room.
    mesh.reserve(vertices.size(), faces.size() * 3 / 2, faces.size());
    for (const auto& p : vertices)
        mesh.add_vertex(Point(p[0], p[1], p[2]));
    for (size_t f = 0; f < faces.size(); ++f) {
        const auto& face = faces[f];
        const auto added = mesh.add_face(SurfaceMesh::Vertex_index(uint32_t(face[0])),
                                         SurfaceMesh::Vertex_index(uint32_t(face[1])),
                                         SurfaceMesh::Vertex_index(uint32_t(face[2])));
        // The edges have passed the test above, so a refusal here is put down to a corner, such as
        // one where two separate fans of faces meet.
        if (added == SurfaceMesh::null_face()) {
            report.reason = "face " + std::to_string(f) + " makes a non-manifold corner";
            return report;
        }
    }
    report.built = true;
    report.closed = CGAL::is_closed(mesh);
    // CGAL's orientation test requires a closed mesh, so the short circuit must stay.
    report.outward = report.closed && PMP::is_outward_oriented(mesh);
    std::vector<std::pair<SurfaceMesh::Face_index, SurfaceMesh::Face_index>> pairs;
    PMP::self_intersections(mesh, std::back_inserter(pairs));
    report.self_intersecting_pairs = pairs.size();
    // Faces were added in list order and none was skipped, so a CGAL face index is also the
    // position in the caller's list.
    for (size_t i = 0; i < pairs.size() && i < 4; ++i)
        report.first_intersecting_pairs.push_back(
            {size_t(pairs[i].first.idx()), size_t(pairs[i].second.idx())});
#endif
    return report;
}

} // namespace testing_support
