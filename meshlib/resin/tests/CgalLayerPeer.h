#pragma once
// The peer resin slicing is compared with: CGAL's mesh slicer, whose closed
// loops at a height Clipper unites. For the resin tests and benchmarks; users
// link CGAL.

#include "meshlib/resin/tests/ElephantMesh.h"
#include "trimesh/TriMesh.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace resintest {

class CgalLayerPeer {
public:
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Surface = CGAL::Surface_mesh<Kernel::Point_3>;

    explicit CgalLayerPeer(const trimesh::TriMesh& mesh) {
        std::vector<Surface::Vertex_index> vertices;
        vertices.reserve(mesh.vertices.size());
        for (const trimesh::vec3& v : mesh.vertices) {
            vertices.push_back(surface_.add_vertex(Kernel::Point_3(v[0], v[1], v[2])));
        }
        for (const auto& f : mesh.faces) {
            surface_.add_face(vertices[f[0]], vertices[f[1]], vertices[f[2]]);
        }
        slicer_.emplace(surface_);
    }

    // The union of CGAL's closed loops at height z (model units), in
    // millionths; even-odd, as the loops carry no orientation.
    ClipperLib::Paths layer(double z) {
        polylines_.clear();
        (*slicer_)(Kernel::Plane_3(0, 0, 1, -z), std::back_inserter(polylines_));
        ClipperLib::Paths loops;
        for (const auto& line : polylines_) {
            if (line.size() < 4 || line.front() != line.back()) {
                continue;
            }
            ClipperLib::Path& loop = loops.emplace_back();
            for (std::size_t k = 0; k + 1 < line.size(); ++k) {
                loop.emplace_back(std::llround(line[k].x() * 1e6), std::llround(line[k].y() * 1e6));
            }
        }
        ClipperLib::Clipper clipper;
        clipper.AddPaths(loops, ClipperLib::ptSubject, true);
        ClipperLib::Paths united;
        clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftEvenOdd,
                        ClipperLib::pftEvenOdd);
        return united;
    }

private:
    Surface surface_;
    std::optional<CGAL::Polygon_mesh_slicer<Surface, Kernel>> slicer_;
    std::vector<std::vector<Kernel::Point_3>> polylines_;
};

// Sum of signed areas, in the paths' units squared.
inline double pathsArea(const ClipperLib::Paths& paths) {
    double a = 0;
    for (const ClipperLib::Path& p : paths) {
        a += ClipperLib::Area(p);
    }
    return a;
}

} // namespace resintest
