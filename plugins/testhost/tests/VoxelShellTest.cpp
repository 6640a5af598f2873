// The voxel library's hollowing on real meshes: CGAL finds the shell closed
// and free of self-intersections, with or without the fill lattice; the
// inner surface lies within one voxel of the wall's offset (measured against
// the model's own triangles); the lattice takes the fill ratio's share of
// the hollow; the tracer stops it, and threads change nothing.
#include "HostScene.hpp"
#include "carvell/HollowJob.h"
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
#include <utility>
#include <vector>

namespace {

// A mesh of CGAL's data set scaled to `size` mm along its longest side.
std::unique_ptr<trimesh::TriMesh> shell_data_mesh(const char* name, float size) {
    const auto off = testing_support::cgal_data_triangles(name);
    if (!off || off->vertices.empty())
        return nullptr;
    std::array<float, 3> lo = off->vertices.front(), hi = lo;
    for (const auto& v : off->vertices)
        for (size_t a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    const float scale = size / std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    auto mesh = std::make_unique<trimesh::TriMesh>();
    for (const auto& v : off->vertices)
        mesh->vertices.emplace_back(v[0] * scale, v[1] * scale, v[2] * scale);
    for (const auto& f : off->faces)
        mesh->faces.emplace_back(f[0], f[1], f[2]);
    return mesh;
}

// What the hollowing job asks for a wall, with the fill at `ratio` (none at 0).
voxkit::HollowingParameter shell_parameter(double wall, float ratio = 0.0f) {
    HollowJob job;
    job.setThickness(float(wall));
    job.setFillEnabled(ratio > 0.0f);
    job.setFillRatio(ratio);
    return job.parameter();
}

std::unique_ptr<trimesh::TriMesh> shell_of(trimesh::TriMesh& mesh,
                                           const voxkit::HollowingParameter& parameter,
                                           wqglobal::Tracer* tracer = nullptr, int threads = 8) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(threads));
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
// (farther reads as reach): triangles binned in cells of that size, cells
// and triangles whose boxes lie farther than the nearest found passed over.
class ShellDistance {
public:
    ShellDistance(const trimesh::TriMesh& mesh, double reach) : m_mesh(mesh), m_cell(reach) {
        m_boxes.reserve(mesh.faces.size());
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            ShellBox box{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
            for (int k = 0; k < 3; ++k)
                for (size_t a = 0; a < 3; ++a) {
                    const double v = mesh.vertices[size_t(mesh.faces[f][k])][int(a)];
                    box.lo[a] = std::min(box.lo[a], v);
                    box.hi[a] = std::max(box.hi[a], v);
                }
            m_boxes.push_back(box);
            for (long x = cell(box.lo[0]); x <= cell(box.hi[0]); ++x)
                for (long y = cell(box.lo[1]); y <= cell(box.hi[1]); ++y)
                    for (long z = cell(box.lo[2]); z <= cell(box.hi[2]); ++z)
                        m_bins[{x, y, z}].push_back(f);
        }
    }
    double operator()(const ShellPoint& p) const {
        double best = m_cell;
        const std::array<long, 3> home = {cell(p[0]), cell(p[1]), cell(p[2])};
        for (const std::array<long, 3>& step : nearest_first()) {
            const std::array<long, 3> c = {home[0] + step[0], home[1] + step[1], home[2] + step[2]};
            const ShellBox cellBox{
                {double(c[0]) * m_cell, double(c[1]) * m_cell, double(c[2]) * m_cell},
                {double(c[0] + 1) * m_cell, double(c[1] + 1) * m_cell, double(c[2] + 1) * m_cell}};
            if (cellBox.distance(p) >= best)
                continue;
            auto it = m_bins.find(c);
            if (it == m_bins.end())
                continue;
            for (size_t f : it->second)
                if (m_boxes[f].distance(p) < best)
                    best = std::min(
                        best, shell_point_triangle(p, corner(f, 0), corner(f, 1), corner(f, 2)));
        }
        return best;
    }

private:
    struct ShellBox {
        ShellPoint lo, hi;
        double distance(const ShellPoint& p) const {
            double squared = 0.0;
            for (size_t a = 0; a < 3; ++a) {
                const double out = std::max({lo[a] - p[a], p[a] - hi[a], 0.0});
                squared += out * out;
            }
            return std::sqrt(squared);
        }
    };
    // The 27 cells around a point's own, its own first.
    static const std::vector<std::array<long, 3>>& nearest_first() {
        static const std::vector<std::array<long, 3>> steps = [] {
            std::vector<std::array<long, 3>> all;
            for (long x = -1; x <= 1; ++x)
                for (long y = -1; y <= 1; ++y)
                    for (long z = -1; z <= 1; ++z)
                        all.push_back({x, y, z});
            std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
                return a[0] * a[0] + a[1] * a[1] + a[2] * a[2] <
                       b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
            });
            return all;
        }();
        return steps;
    }
    long cell(double v) const { return long(std::floor(v / m_cell)); }
    ShellPoint corner(size_t f, int k) const {
        const auto& v = m_mesh.vertices[size_t(m_mesh.faces[f][k])];
        return {v[0], v[1], v[2]};
    }
    const trimesh::TriMesh& m_mesh;
    double m_cell;
    std::vector<ShellBox> m_boxes;
    std::map<std::array<long, 3>, std::vector<size_t>> m_bins;
};

// A 40 mm cube: its 36 mm hollow holds two periods of the lattice even
// where a low or high ratio lengthens them, and its walls lie on planes of
// voxel centres, as round sizes put them.
std::unique_ptr<trimesh::TriMesh> shell_cube() {
    auto cube = std::make_unique<trimesh::TriMesh>(*host_scene::cube20());
    for (trimesh::point& p : cube->vertices)
        p *= 2.0f;
    return cube;
}

// Shared by the cases below: the bunny 40 mm across with a 2 mm wall (4
// voxels of 0.5 mm across it), hollowed plain and filled at 30 %; the
// elephant 60 mm long with a 4 mm wall; the cube hollowed plain and filled
// at 30 %. The elephant's shell and the filled cube are made on 8 threads
// and on one, the others on 8.
class VoxelShell : public ::testing::Test {
protected:
    static constexpr double wall = 2.0;
    static constexpr float ratio = 0.3f;
    static constexpr double thickWall = 4.0;

    struct Shells {
        std::unique_ptr<trimesh::TriMesh> bunny, plain, filled;
        std::unique_ptr<trimesh::TriMesh> elephant, thick, thickOneThread;
        std::unique_ptr<trimesh::TriMesh> cube, cubePlain, cubeFilled, cubeFilledOneThread;
    };
    static Shells& shells() {
        static Shells made = [] {
            Shells s;
            s.bunny = shell_data_mesh("bunny00", 40.0f);
            s.elephant = shell_data_mesh("elephant", 60.0f);
            if (!s.bunny || !s.elephant)
                return s;
            s.plain = shell_of(*s.bunny, shell_parameter(wall));
            s.filled = shell_of(*s.bunny, shell_parameter(wall, ratio));
            s.thick = shell_of(*s.elephant, shell_parameter(thickWall));
            s.thickOneThread = shell_of(*s.elephant, shell_parameter(thickWall), nullptr, 1);
            s.cube = shell_cube();
            s.cubePlain = shell_of(*s.cube, shell_parameter(wall));
            s.cubeFilled = shell_of(*s.cube, shell_parameter(wall, ratio));
            s.cubeFilledOneThread = shell_of(*s.cube, shell_parameter(wall, ratio), nullptr, 1);
            return s;
        }();
        return made;
    }
    void SetUp() override {
        if (!shells().bunny || !shells().elephant)
            GTEST_SKIP() << "libcgal-dev (CGAL's data set) is not installed";
    }
    static trimesh::TriMesh& bunny() { return *shells().bunny; }

    // The share of the hollow of `model`'s plain shell that its filled shell fills.
    static double filledShare(trimesh::TriMesh& model, trimesh::TriMesh& plain,
                              trimesh::TriMesh& filled) {
        const double solid = facetweave::getMeshTotalVolume(&model);
        const double hollowed = facetweave::getMeshTotalVolume(&plain);
        return (facetweave::getMeshTotalVolume(&filled) - hollowed) / (solid - hollowed);
    }
    // The shell keeps the model's own surface as its outside, in front.
    static void expectOutsideKept(const trimesh::TriMesh& model, const trimesh::TriMesh& shell) {
        ASSERT_GT(shell.vertices.size(), model.vertices.size());
        for (size_t i = 0; i < model.vertices.size(); ++i)
            ASSERT_EQ(shell.vertices[i], model.vertices[i]) << i;
        for (size_t i = 0; i < model.faces.size(); ++i)
            ASSERT_EQ(shell.faces[i], model.faces[i]) << i;
    }
};

// Where offsets along normals crossed themselves and stood out of the
// model, the shell stays inside it: on the bunny, and with a thick wall on
// the elephant, whose legs and trunk stay solid.
TEST_F(VoxelShell, ShellIsSoundAndItsWallIsTheAskedThickness) {
    struct Case {
        trimesh::TriMesh* model;
        trimesh::TriMesh* shell;
        double wall;
        double hollowedAtMost; // of the model's volume
    };
    for (const Case& c : {Case{&bunny(), shells().plain.get(), wall, 0.8},
                          Case{shells().elephant.get(), shells().thick.get(), thickWall, 0.9}}) {
        SCOPED_TRACE(c.wall);
        ASSERT_NE(c.shell, nullptr);
        EXPECT_TRUE(testing_support::is_valid_closed_mesh(*c.shell, "shell"));
        const double volume = facetweave::getMeshTotalVolume(c.shell);
        EXPECT_GT(volume, 0.0);
        EXPECT_LT(volume, facetweave::getMeshTotalVolume(c.model) * c.hollowedAtMost) << "hollowed";
        expectOutsideKept(*c.model, *c.shell);
        const double voxel = voxkit::voxelSize(*c.model, shell_parameter(c.wall));
        const ShellDistance distance(*c.model, c.wall + 2 * voxel);
        double worst = 0.0;
        for (size_t i = c.model->vertices.size(); i < c.shell->vertices.size(); ++i) {
            const auto& v = c.shell->vertices[i];
            worst = std::max(worst, std::abs(distance({v[0], v[1], v[2]}) - c.wall));
        }
        EXPECT_LE(worst, voxel) << "voxel " << voxel;
    }
}

TEST_F(VoxelShell, FilledShellIsSoundAndItsLatticeTakesTheRatio) {
    trimesh::TriMesh& shell = *shells().filled;
    EXPECT_TRUE(testing_support::is_valid_closed_mesh(shell, "filled bunny shell"));
    expectOutsideKept(bunny(), shell);
    EXPECT_NEAR(filledShare(bunny(), *shells().plain, shell), ratio, 0.03);
    // Nothing of the open space comes nearer the outside than the wall.
    const double voxel = voxkit::voxelSize(bunny(), shell_parameter(wall));
    const ShellDistance distance(bunny(), wall + 2 * voxel);
    for (size_t i = bunny().vertices.size(); i < shell.vertices.size(); ++i) {
        const auto& v = shell.vertices[i];
        ASSERT_GE(distance({v[0], v[1], v[2]}), wall - voxel) << i;
    }
}

// The thinnest members at a low ratio and the narrowest openings at a high
// one stay wide enough for the mesher; a ratio of one fills the hollow whole.
TEST_F(VoxelShell, LatticeStaysSoundAtTheEndsOfTheRatioRange) {
    trimesh::TriMesh& cube = *shells().cube;
    for (const float share : {0.05f, 0.95f}) {
        SCOPED_TRACE(share);
        const auto shell = shell_of(cube, shell_parameter(wall, share));
        ASSERT_NE(shell, nullptr);
        EXPECT_TRUE(testing_support::is_valid_closed_mesh(*shell, "filled cube shell"));
        EXPECT_NEAR(filledShare(cube, *shells().cubePlain, *shell), share, 0.03);
    }
    EXPECT_NEAR(filledShare(cube, *shells().cubePlain, *shells().cubeFilled), ratio, 0.03);
    const auto whole = shell_of(cube, shell_parameter(wall, 1.0f));
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->vertices == cube.vertices);
    EXPECT_TRUE(whole->faces == cube.faces);
}

TEST_F(VoxelShell, FillFieldsOutOfRangeAreRefused) {
    struct Refused {
        const char* what;
        void (*spoil)(voxkit::HollowingParameter&);
    };
    const Refused cases[] = {
        {"ratio 0", [](voxkit::HollowingParameter& p) { p.fillRatio = 0.0f; }},
        {"ratio above 1", [](voxkit::HollowingParameter& p) { p.fillRatio = 1.5f; }},
        {"ratio not a number", [](voxkit::HollowingParameter& p) { p.fillRatio = std::nanf(""); }},
        {"unknown kind", [](voxkit::HollowingParameter& p) { p.fillType = 3; }},
        {"scale 0", [](voxkit::HollowingParameter& p) { p.fillScale = 0.0f; }},
        {"negative spacing", [](voxkit::HollowingParameter& p) { p.fillSpacingZ = -5.0f; }},
        {"infinite spacing", [](voxkit::HollowingParameter& p) { p.fillSpacingXY = INFINITY; }},
        {"negative member width", [](voxkit::HollowingParameter& p) { p.fillThickness = -1.0f; }},
    };
    trimesh::TriMesh& cube = *shells().cube;
    voxkit::HollowingParameter spoiled = shell_parameter(wall, ratio);
    for (const Refused& c : cases) {
        voxkit::HollowingParameter parameter = shell_parameter(wall, ratio);
        c.spoil(parameter);
        c.spoil(spoiled);
        EXPECT_EQ(voxkit::hollowMeshAndFill(&cube, parameter, nullptr), nullptr) << c.what;
    }
    // Without the fill they are not read.
    spoiled.fillEnabled = false;
    const auto plain = shell_of(cube, spoiled);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->vertices == shells().cubePlain->vertices);
    EXPECT_TRUE(plain->faces == shells().cubePlain->faces);
}

TEST_F(VoxelShell, TheTracerStopsIt) {
    // The first question is answered "go on": the stop comes during the work.
    testing_support::RecordingTracer stopping(2);
    EXPECT_EQ(shell_of(bunny(), shell_parameter(wall, ratio), &stopping), nullptr);
    EXPECT_GE(stopping.interrupt_calls, 2);
    ASSERT_FALSE(stopping.progress_values.empty());
    EXPECT_LT(stopping.progress_values.back(), 1.0f);
}

TEST_F(VoxelShell, ThreadsChangeNothing) {
    for (const auto& [one, eight] :
         {std::pair{shells().thickOneThread.get(), shells().thick.get()},
          std::pair{shells().cubeFilledOneThread.get(), shells().cubeFilled.get()}}) {
        ASSERT_NE(one, nullptr);
        ASSERT_NE(eight, nullptr);
        EXPECT_TRUE(one->vertices == eight->vertices);
        EXPECT_TRUE(one->faces == eight->faces);
    }
}

} // namespace
