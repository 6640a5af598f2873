// The voxel library's hollowing on real meshes: CGAL finds the shell closed
// and free of self-intersections, its inner surface lies within one voxel
// of the wall's offset (measured against the model's own triangles), the
// tracer stops it, and threads change nothing.
#include "testing/CgalDataMesh.hpp"
#include "testing/CgalMeshValidity.hpp"
#include "testing/RecordingTracer.hpp"
#include "voxkit/HollowMesh.h"

#include <facetweave/MeshVolume.h>
#include <trimesh/TriMesh.h>

#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

// CGAL's bunny scaled to `size` mm across (the data set's is about one unit).
std::unique_ptr<trimesh::TriMesh> shell_bunny(float size) {
    const auto off = testing_support::cgal_data_triangles("bunny00");
    if (!off)
        return nullptr;
    auto mesh = std::make_unique<trimesh::TriMesh>();
    for (const auto& v : off->vertices)
        mesh->vertices.emplace_back(v[0] * size, v[1] * size, v[2] * size);
    for (const auto& f : off->faces)
        mesh->faces.emplace_back(f[0], f[1], f[2]);
    return mesh;
}

std::unique_ptr<trimesh::TriMesh> shell_of(trimesh::TriMesh& mesh, double wall,
                                           wqglobal::Tracer* tracer = nullptr) {
    voxkit::HollowingParameter parameter;
    parameter.thickness = wall;
    parameter.precision = 0.5; // what the hollowing job asks
    return std::unique_ptr<trimesh::TriMesh>(voxkit::hollowMeshAndFill(&mesh, parameter, tracer));
}

using ShellPoint = std::array<double, 3>;

ShellPoint shell_sub(const ShellPoint& a, const ShellPoint& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double shell_dot(const ShellPoint& a, const ShellPoint& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Distance from p to the triangle abc (closest point by the triangle's regions).
double shell_point_triangle(const ShellPoint& p, const ShellPoint& a, const ShellPoint& b,
                            const ShellPoint& c) {
    const ShellPoint ab = shell_sub(b, a), ac = shell_sub(c, a), ap = shell_sub(p, a);
    const double d1 = shell_dot(ab, ap), d2 = shell_dot(ac, ap);
    auto at = [&](double v, double w) {
        const ShellPoint q = {a[0] + ab[0] * v + ac[0] * w, a[1] + ab[1] * v + ac[1] * w,
                              a[2] + ab[2] * v + ac[2] * w};
        const ShellPoint d = shell_sub(p, q);
        return std::sqrt(shell_dot(d, d));
    };
    if (d1 <= 0 && d2 <= 0)
        return at(0, 0);
    const ShellPoint bp = shell_sub(p, b);
    const double d3 = shell_dot(ab, bp), d4 = shell_dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return at(1, 0);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return at(d1 / (d1 - d3), 0);
    const ShellPoint cp = shell_sub(p, c);
    const double d5 = shell_dot(ab, cp), d6 = shell_dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return at(0, 1);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return at(0, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return at(1 - w, w);
    }
    const double denom = 1.0 / (va + vb + vc);
    return at(vb * denom, vc * denom);
}

// Distances from points to the nearest of a mesh's triangles, up to `reach`
// (farther reads as reach): triangles binned in cells of that size.
class ShellDistance {
public:
    ShellDistance(const trimesh::TriMesh& mesh, double reach) : m_mesh(mesh), m_cell(reach) {
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            std::array<long, 3> lo{}, hi{};
            for (int a = 0; a < 3; ++a) {
                double mn = 1e300, mx = -1e300;
                for (int k = 0; k < 3; ++k) {
                    mn = std::min(mn, double(mesh.vertices[size_t(mesh.faces[f][k])][a]));
                    mx = std::max(mx, double(mesh.vertices[size_t(mesh.faces[f][k])][a]));
                }
                lo[size_t(a)] = cell(mn);
                hi[size_t(a)] = cell(mx);
            }
            for (long x = lo[0]; x <= hi[0]; ++x)
                for (long y = lo[1]; y <= hi[1]; ++y)
                    for (long z = lo[2]; z <= hi[2]; ++z)
                        m_bins[{x, y, z}].push_back(f);
        }
    }
    double operator()(const ShellPoint& p) const {
        double best = m_cell;
        for (long x = cell(p[0]) - 1; x <= cell(p[0]) + 1; ++x)
            for (long y = cell(p[1]) - 1; y <= cell(p[1]) + 1; ++y)
                for (long z = cell(p[2]) - 1; z <= cell(p[2]) + 1; ++z) {
                    auto it = m_bins.find({x, y, z});
                    if (it == m_bins.end())
                        continue;
                    for (size_t f : it->second)
                        best = std::min(best, shell_point_triangle(p, corner(f, 0), corner(f, 1),
                                                                   corner(f, 2)));
                }
        return best;
    }

private:
    long cell(double v) const { return long(std::floor(v / m_cell)); }
    ShellPoint corner(size_t f, int k) const {
        const auto& v = m_mesh.vertices[size_t(m_mesh.faces[f][k])];
        return {v[0], v[1], v[2]};
    }
    const trimesh::TriMesh& m_mesh;
    double m_cell;
    std::map<std::array<long, 3>, std::vector<size_t>> m_bins;
};

TEST(VoxelShell, BunnyShellIsSoundAndItsWallIsTheAskedThickness) {
    auto bunny = shell_bunny(60.0f);
    if (!bunny)
        GTEST_SKIP() << "libcgal-dev (CGAL's data set) is not installed";
    const double solid = facetweave::getMeshTotalVolume(bunny.get());
    for (const double wall : {1.0, 4.0}) {
        SCOPED_TRACE(wall);
        auto shell = shell_of(*bunny, wall);
        ASSERT_NE(shell, nullptr);
        EXPECT_TRUE(testing_support::is_valid_closed_mesh(*shell, "bunny shell"));
        const double volume = facetweave::getMeshTotalVolume(shell.get());
        EXPECT_GT(volume, 0.0);
        EXPECT_LT(volume, solid * 0.8) << "hollowed";
        // The outside is the model's own surface, the inside the wall's offset.
        ASSERT_GT(shell->vertices.size(), bunny->vertices.size());
        for (size_t i = 0; i < bunny->vertices.size(); ++i)
            ASSERT_EQ(shell->vertices[i], bunny->vertices[i]);
        const double voxel = voxkit::voxelSize(*bunny, [&] {
            voxkit::HollowingParameter p;
            p.thickness = wall;
            p.precision = 0.5;
            return p;
        }());
        const ShellDistance distance(*bunny, wall + 2 * voxel);
        double worst = 0.0;
        for (size_t i = bunny->vertices.size(); i < shell->vertices.size(); ++i) {
            const auto& v = shell->vertices[i];
            worst = std::max(worst, std::abs(distance({v[0], v[1], v[2]}) - wall));
        }
        EXPECT_LE(worst, voxel) << "voxel " << voxel;
    }
}

TEST(VoxelShell, TheTracerStopsItAndThreadsChangeNothing) {
    auto bunny = shell_bunny(30.0f);
    if (!bunny)
        GTEST_SKIP() << "libcgal-dev (CGAL's data set) is not installed";
    // The first question is answered "go on": the stop comes during the work.
    testing_support::RecordingTracer stopping(2);
    EXPECT_EQ(shell_of(*bunny, 2.0, &stopping), nullptr);
    EXPECT_GE(stopping.interrupt_calls, 2);
    ASSERT_FALSE(stopping.progress_values.empty());
    EXPECT_LT(stopping.progress_values.back(), 1.0f);

    std::unique_ptr<trimesh::TriMesh> one, eight;
    {
        tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 1);
        one = shell_of(*bunny, 2.0);
    }
    {
        tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
        eight = shell_of(*bunny, 2.0);
    }
    ASSERT_NE(one, nullptr);
    ASSERT_NE(eight, nullptr);
    EXPECT_TRUE(one->vertices == eight->vertices);
    EXPECT_TRUE(one->faces == eight->faces);
}

} // namespace
