// CGAL's refined elephant (x100, millimetres) sliced by dlp_slice beside
// CGAL's mesh slicer whose loops Clipper unites at the same heights.
#include "facetweave/DLPSlice.h"
#include "testing/CgalDataMesh.hpp"

#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <limits>

namespace {

using ElephantKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using ElephantSurface = CGAL::Surface_mesh<ElephantKernel::Point_3>;

// The elephant times 100 standing on z = 0, as a TriMesh; empty without
// CGAL's data.
std::optional<trimesh::TriMesh> elephantOnBed() {
    std::optional<testing_support::OffTriangles> off =
        testing_support::cgal_data_triangles("refined_elephant");
    if (!off) {
        return std::nullopt;
    }
    trimesh::TriMesh mesh;
    float minZ = std::numeric_limits<float>::max();
    for (const auto& v : off->vertices) {
        minZ = std::min(minZ, v[2] * 100.0f);
    }
    for (const auto& v : off->vertices) {
        mesh.vertices.emplace_back(v[0] * 100.0f, v[1] * 100.0f, v[2] * 100.0f - minZ);
    }
    for (const auto& f : off->faces) {
        mesh.faces.emplace_back(f[0], f[1], f[2]);
    }
    return mesh;
}

// Area in square millimetres of the union (even-odd: CGAL's loops carry no
// orientation) of CGAL's closed loops at height z.
double peerLayerArea(CGAL::Polygon_mesh_slicer<ElephantSurface, ElephantKernel>& slicer, double z) {
    std::vector<std::vector<ElephantKernel::Point_3>> polylines;
    slicer(ElephantKernel::Plane_3(0, 0, 1, -z), std::back_inserter(polylines));
    ClipperLib::Paths loops;
    for (const auto& line : polylines) {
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
    clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    double area = 0;
    for (const auto& p : united) {
        area += ClipperLib::Area(p);
    }
    return area / 1e12;
}

} // namespace

TEST(ElephantDlpSlicing, EveryLayerHasTheAreaOfCgalsSlicerAndClipperUnion) {
    std::optional<trimesh::TriMesh> elephant = elephantOnBed();
    if (!elephant) {
        GTEST_SKIP() << "libcgal-dev's data (refined_elephant.off) is not installed";
    }
    ASSERT_EQ(elephant->faces.size(), 88928u);
    facetweave::DLPSliceParam param;
    param.initial_layer_thickness = 0.05f;
    param.layer_thickness = 0.05f;
    param.initial_layer_count = 1;
    facetweave::DLPData data;
    ASSERT_TRUE(facetweave::dlp_slice({{&*elephant, 0}}, param, data, nullptr));

    ElephantSurface surface;
    std::vector<ElephantSurface::Vertex_index> vertices;
    for (const trimesh::vec3& v : elephant->vertices) {
        vertices.push_back(surface.add_vertex(ElephantKernel::Point_3(v[0], v[1], v[2])));
    }
    for (const auto& f : elephant->faces) {
        surface.add_face(vertices[f[0]], vertices[f[1]], vertices[f[2]]);
    }
    CGAL::Polygon_mesh_slicer<ElephantSurface, ElephantKernel> slicer(surface);
    int compared = 0;
    for (const facetweave::DLPLayer& layer : data.layerList()) {
        double ours = 0;
        for (const auto& p : layer.paths) {
            ours += ClipperLib::Area(p);
        }
        ours /= 1e12;
        const double peer = peerLayerArea(slicer, double(layer.z) / 1e6);
        EXPECT_NEAR(ours, peer, 1e-3 * peer) << "layer at z " << layer.z;
        compared += peer > 0;
    }
    EXPECT_GT(compared, 1000);
}
