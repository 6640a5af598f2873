// Honeycomb shells returned as success are sound solids: closed, outward
// oriented and free of self-intersections (CGAL), on curved and real models,
// on a box whose cell corners fall on the region's diagonal and on regions
// the caller gives as face groups.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "facetweave/HoneyComb.h"
#include "facetweave/InteractiveComb.h"
#include "meshlib/honeycomb/tests/CombFixtures.h"
#include "testing/CgalDataMesh.hpp"
#include "testing/CgalMeshValidity.hpp"

namespace {

using facetweave::CombParam;
using facetweave::ErrorCode;

// A dome of radius r on the plane z = 0: `rings` latitude rings of `segments`
// points, a pole, and the flat base as a fan about its centre, wound outwards.
trimesh::TriMesh shellDome(float r, int rings, int segments) {
    trimesh::TriMesh m;
    m.vertices.emplace_back(0.0f, 0.0f, 0.0f); // base centre
    for (int i = 0; i < rings; ++i) {
        const double phi = 1.5707963267948966 * double(i) / double(rings);
        for (int j = 0; j < segments; ++j) {
            const double t = 6.283185307179586 * double(j) / double(segments);
            m.vertices.emplace_back(float(r * std::cos(phi) * std::cos(t)),
                                    float(r * std::cos(phi) * std::sin(t)),
                                    float(r * std::sin(phi)));
        }
    }
    const int pole = int(m.vertices.size());
    m.vertices.emplace_back(0.0f, 0.0f, r);
    const auto at = [segments](int i, int j) { return 1 + i * segments + (j % segments); };
    for (int j = 0; j < segments; ++j)
        m.faces.emplace_back(0, at(0, j + 1), at(0, j));
    for (int i = 0; i + 1 < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            m.faces.emplace_back(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            m.faces.emplace_back(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
    for (int j = 0; j < segments; ++j)
        m.faces.emplace_back(at(rings - 1, j), at(rings - 1, j + 1), pole);
    m.computeBoundingBox();
    return m;
}

// A CGAL data mesh scaled so that its largest side is `size` millimetres.
std::optional<trimesh::TriMesh> shellDataMesh(const char* name, float size) {
    const auto data = testing_support::cgal_data_triangles(name);
    if (!data) {
        return std::nullopt;
    }
    trimesh::TriMesh m;
    for (const auto& v : data->vertices)
        m.vertices.emplace_back(v[0], v[1], v[2]);
    for (const auto& f : data->faces)
        m.faces.emplace_back(f[0], f[1], f[2]);
    m.computeBoundingBox();
    const trimesh::vec3 extent = m.bbox.max - m.bbox.min;
    const float scale = size / std::max({extent[0], extent[1], extent[2]});
    for (auto& v : m.vertices)
        v = (v - m.bbox.min) * scale;
    m.bbox.valid = false;
    m.computeBoundingBox();
    return m;
}

CombParam shellFineCells() {
    CombParam p;
    p.hexagonSize = 3.0f;
    p.wallWidth = 1.0f;
    p.shellThickness = 0.5f;
    p.holeDiameter = 1.0f;
    return p;
}

// Success means a sound solid: closed, outward oriented, free of
// self-intersections. (Flattening the region adds the volume under its sag.)
void shellExpectSound(const trimesh::TriMesh& input, const CombParam& param, const char* name,
                      double growth = 1.01) {
    ErrorCode code = facetweave::NoError;
    const auto shell = facetweave::honeyCombGenerate(&input, code, param, nullptr);
    ASSERT_EQ(code, facetweave::NoError) << name;
    ASSERT_TRUE(shell) << name;
    const auto report = testing_support::expect_valid_closed_mesh(*shell, name);
    EXPECT_GT(report.volume, 0.0) << name;
    EXPECT_LT(report.volume, growth * testing_support::cgal_mesh_validity(input).volume) << name;
    // admesh, matching edges on its own, sees one part with every facet joined.
    const auto admesh = facetweave::honeycomb_test::admeshReport(*shell);
    if (!admesh.empty()) {
        EXPECT_EQ(admesh.at("Total disconnected facets"), 0.0) << name;
        EXPECT_EQ(admesh.at("Number of parts"), 1.0) << name;
    }
}

TEST(HoneyCombShellValidity, CurvedAndRealModels) {
    shellExpectSound(shellDome(20.0f, 12, 48), CombParam{}, "dome");
    if (const auto sphere = shellDataMesh("sphere", 60.0f)) {
        shellExpectSound(*sphere, shellFineCells(), "sphere");
    }
    const auto bunny = shellDataMesh("bunny00", 60.0f);
    const auto hand = shellDataMesh("hand", 60.0f);
    if (!bunny || !hand) {
        GTEST_SKIP() << "libcgal-dev (its data archive) is not installed";
    }
    shellExpectSound(*bunny, shellFineCells(), "bunny"); // the region sags 1.1 mm
    shellExpectSound(*hand, shellFineCells(), "hand");   // 4.2 mm over the palm
}

// A square block with a rectangular hole through its middle, faces wound
// outwards.
trimesh::TriMesh shellHoledBlock(float side, float holeX, float holeY, float height) {
    trimesh::TriMesh m;
    const float ax = 0.5f * (side - holeX);
    const float bx = ax + holeX;
    const float ay = 0.5f * (side - holeY);
    const float by = ay + holeY;
    const float xy[8][2] = {{0, 0},   {side, 0}, {side, side}, {0, side},
                            {ax, ay}, {bx, ay},  {bx, by},     {ax, by}};
    for (float z : {0.0f, height})
        for (const auto& p : xy)
            m.vertices.emplace_back(p[0], p[1], z);
    // 0-3 outer, 4-7 inner at the bottom; +8 at the top.
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        m.faces.emplace_back(i, 4 + j, j); // bottom ring, facing -z
        m.faces.emplace_back(i, 4 + i, 4 + j);
        m.faces.emplace_back(8 + i, 8 + j, 12 + j); // top ring, facing +z
        m.faces.emplace_back(8 + i, 12 + j, 12 + i);
        m.faces.emplace_back(i, j, 8 + j); // outer wall
        m.faces.emplace_back(i, 8 + j, 8 + i);
        m.faces.emplace_back(4 + i, 12 + i, 12 + j); // hole wall, facing the hole
        m.faces.emplace_back(4 + i, 12 + j, 4 + j);
    }
    m.computeBoundingBox();
    return m;
}

// Columns all round a hole of the region: the flat ring between the hole and
// the cluster's inner border is part of the region again. A hole smaller
// than a cell, or a slot, can lie between a cell's corners, or under the web
// joining clipped cells round it: those cells go, the hole keeps its ring.
TEST(HoneyCombShellValidity, ColumnsAroundAHoleOfTheRegion) {
    CombParam plain = shellFineCells();
    plain.holeEnabled = false;
    shellExpectSound(shellHoledBlock(20.0f, 6.0f, 6.0f, 10.0f), plain, "holed block");
    struct Hole {
        float side, x, y;
    };
    // Each of these was refused as not closing.
    for (const Hole& h : {Hole{18.0f, 0.5f, 0.5f}, Hole{20.0f, 1.0f, 1.0f}, Hole{20.5f, 0.2f, 8.0f},
                          Hole{19.0f, 8.0f, 0.2f}, Hole{17.5f, 0.3f, 0.3f}}) {
        const std::string name = std::to_string(h.x) + " x " + std::to_string(h.y) + " hole in a " +
                                 std::to_string(h.side) + " mm block";
        shellExpectSound(shellHoledBlock(h.side, h.x, h.y, 10.0f), plain, name.c_str());
    }
    const auto rotor = shellDataMesh("rotor", 60.0f);
    const auto turbine = shellDataMesh("turbine", 60.0f);
    if (!rotor || !turbine) {
        GTEST_SKIP() << "libcgal-dev (its data archive) is not installed";
    }
    shellExpectSound(*rotor, shellFineCells(), "rotor");
    shellExpectSound(*turbine, shellFineCells(), "turbine"); // a 1.3 mm hole inside a cell
}

// The anchor's flat face lies under steep faces whose lowest corners are
// lower still: a column stops under the lowest surface over it, not under
// the face that reaches lowest somewhere else.
TEST(HoneyCombShellValidity, ColumnsStopUnderTheLowestSurface) {
    const auto anchor = shellDataMesh("anchor", 60.0f);
    if (!anchor) {
        GTEST_SKIP() << "libcgal-dev (its data archive) is not installed";
    }
    CombParam plain = shellFineCells();
    plain.holeEnabled = false;
    shellExpectSound(*anchor, plain, "anchor");
}

// What cannot close is refused, never returned: a box without one of its
// walls is open to begin with.
TEST(HoneyCombShellValidity, ShellsThatCannotCloseAreRefused) {
    trimesh::TriMesh open = facetweave::honeycomb_test::box(20, 20, 20);
    open.faces.erase(open.faces.begin() + 4, open.faces.begin() + 6);
    ErrorCode code = facetweave::NoError;
    EXPECT_FALSE(facetweave::honeyCombGenerate(&open, code, shellFineCells(), nullptr));
    EXPECT_EQ(code, facetweave::ShellNotClosed);
}

// The largest smooth region of these lies well above the turned model's
// bottom: on the elephant a patch facing other parts of the body (they lie 18
// to 42 mm below it over every cell, so every cell is too shallow), a stretch
// of the knot's tube, whose shell comes back sound.
TEST(HoneyCombShellValidity, RegionsAboveTheModelsBottom) {
    const auto elephant = shellDataMesh("elephant", 60.0f);
    const auto knot = shellDataMesh("knot", 60.0f);
    if (!elephant || !knot) {
        GTEST_SKIP() << "libcgal-dev (its data archive) is not installed";
    }
    ErrorCode code = facetweave::NoError;
    EXPECT_FALSE(facetweave::honeyCombGenerate(&*elephant, code, shellFineCells(), nullptr));
    EXPECT_EQ(code, facetweave::NoCells);
    shellExpectSound(*knot, shellFineCells(), "knot", 1.03); // a tube's region sags 4.9 mm

    // The interactive comb flattens the same region, and keeps the model whole.
    facetweave::InteractiveComb comb(std::make_shared<trimesh::TriMesh>(*elephant));
    const auto flattened = comb.generate(CombParam{}, nullptr);
    ASSERT_TRUE(flattened);
    testing_support::expect_valid_closed_mesh(*flattened, "elephant, interactive");
}

// 2 mm cells with a 0.5 mm shell: the corners of the first column's cells
// lie on the inset border, whose web folded flat along it (refused, or
// returned self-intersecting).
TEST(HoneyCombShellValidity, CellCornersOnTheInsetBorder) {
    CombParam small = shellFineCells();
    small.hexagonSize = 2.0f;
    small.holeEnabled = false;
    for (float side : {14.0f, 20.0f}) {
        const std::string name = std::to_string(int(side)) + " mm block";
        shellExpectSound(facetweave::honeycomb_test::box(side, 0.7f * side, 10.0f), small,
                         name.c_str());
    }
}

// Cell corners that fall on the diagonal of a square box's bottom: fine
// cells with wall holes in a 20 mm box, without them up to the 40 mm box.
TEST(HoneyCombShellValidity, CornersOnTheRegionsDiagonal) {
    shellExpectSound(facetweave::honeycomb_test::box(20, 20, 20), shellFineCells(), "20 mm box");
    CombParam small = shellFineCells();
    small.holeEnabled = false;
    for (float side : {10.0f, 14.0f, 18.0f, 40.0f}) {
        const std::string name = std::to_string(int(side)) + " mm box";
        shellExpectSound(facetweave::honeycomb_test::box(side, side, side), small, name.c_str());
    }
}

// The largest flat region of mesh, the one mode 0 chooses, as two face
// groups: the faces it grew first, then the rest; or, with wholeFirst, all
// of it first (so that it sets the facing) and its seed face again.
std::vector<std::vector<int>> shellRegionAsGroups(const trimesh::TriMesh& mesh, bool wholeFirst) {
    facetweave::InteractiveComb comb(std::make_shared<trimesh::TriMesh>(mesh));
    const std::vector<int> region = comb.checkLagestPlaner();
    if (wholeFirst) {
        return {region, {region.front()}};
    }
    const auto half = region.begin() + std::ptrdiff_t(region.size() + 1) / 2;
    return {std::vector<int>(region.begin(), half), std::vector<int>(half, region.end())};
}

// The caller's groups covering the region mode 0 would choose give a sound
// shell of that region: as sound, and holding as much, as mode 0's. The
// first group sets the facing: half of a strongly curved region (the knot's
// tube) faces too far off the whole, so those groups hold all of it first.
TEST(HoneyCombShellValidity, FaceGroupsGiveTheShellOfTheSameRegion) {
    struct Case {
        std::string name;
        trimesh::TriMesh mesh;
        CombParam param;
        bool wholeFirst = false;
    };
    CombParam plain = shellFineCells();
    plain.holeEnabled = false;
    std::vector<Case> cases = {
        {"20 mm box", facetweave::honeycomb_test::box(20, 20, 20), shellFineCells()},
        {"40 mm box", facetweave::honeycomb_test::box(40, 40, 40), plain},
        {"dome", shellDome(20.0f, 12, 48), CombParam{}},
        {"holed block", shellHoledBlock(20.0f, 6.0f, 6.0f, 10.0f), plain},
    };
    const auto sphere = shellDataMesh("sphere", 60.0f);
    const auto anchor = shellDataMesh("anchor", 60.0f);
    const auto knot = shellDataMesh("knot", 60.0f);
    if (sphere && anchor && knot) {
        cases.push_back({"sphere", *sphere, shellFineCells()});
        cases.push_back({"anchor", *anchor, plain});
        cases.push_back({"knot", *knot, shellFineCells(), true});
    }
    for (const Case& c : cases) {
        CombParam groups = c.param;
        groups.selectionMode = 1;
        groups.faceGroups = shellRegionAsGroups(c.mesh, c.wholeFirst);
        ASSERT_FALSE(groups.faceGroups[1].empty()) << c.name;
        shellExpectSound(c.mesh, groups, c.name.c_str(), 1.03);

        ErrorCode code = facetweave::NoError;
        const auto byGroups = facetweave::honeyCombGenerate(&c.mesh, code, groups, nullptr);
        const auto automatic = facetweave::honeyCombGenerate(&c.mesh, code, c.param, nullptr);
        ASSERT_TRUE(byGroups && automatic) << c.name;
        const double groupVolume = testing_support::cgal_mesh_validity(*byGroups).volume;
        const double automaticVolume = testing_support::cgal_mesh_validity(*automatic).volume;
        EXPECT_NEAR(groupVolume, automaticVolume, 0.01 * automaticVolume) << c.name;
    }
    if (!sphere || !anchor || !knot) {
        GTEST_SKIP() << "libcgal-dev (its data archive) is not installed";
    }
}

// The x-z profile (counter-clockwise, first point not repeated) extruded
// 20 mm along y, faces wound outwards: the two caps from the profile's
// triangles, then two faces per profile edge (edge k's at 2 x caps + 2k).
trimesh::TriMesh shellExtrudedProfile(const std::vector<std::array<float, 2>>& xz,
                                      const std::vector<std::array<int, 3>>& caps) {
    trimesh::TriMesh m;
    const int n = int(xz.size());
    for (float y : {0.0f, 20.0f})
        for (const auto& p : xz)
            m.vertices.emplace_back(p[0], y, p[1]);
    for (const auto& t : caps)
        m.faces.emplace_back(t[0], t[1], t[2]);
    for (const auto& t : caps)
        m.faces.emplace_back(n + t[0], n + t[2], n + t[1]);
    for (int a = 0; a < n; ++a) {
        const int b = (a + 1) % n;
        m.faces.emplace_back(a, a + n, b + n);
        m.faces.emplace_back(a, b + n, b);
    }
    m.computeBoundingBox();
    return m;
}

// A block with a step in its bottom: the profile (0, 0) (10, 0) (10, 5)
// (20, 5) (20, 15) (0, 15), the caps as fans about the step's corner (faces
// 8, 9 the lower bottom, 12, 13 the upper one).
trimesh::TriMesh shellSteppedBlock() {
    return shellExtrudedProfile({{0, 0}, {10, 0}, {10, 5}, {20, 5}, {20, 15}, {0, 15}},
                                {{2, 3, 4}, {2, 4, 5}, {2, 5, 0}, {2, 0, 1}});
}

// Two groups on two levels lie flat together: the step between them fills.
TEST(HoneyCombShellValidity, GroupsOnTwoLevelsLieFlatTogether) {
    const trimesh::TriMesh block = shellSteppedBlock();
    for (bool holes : {false, true}) {
        CombParam param = shellFineCells();
        param.holeEnabled = holes;
        param.selectionMode = 1;
        param.faceGroups = {{12, 13}, {8, 9}};
        shellExpectSound(block, param, holes ? "stepped block, holes" : "stepped block");
    }
}

// Groups that name no region able to lie flat are refused before any work:
// missing groups or faces, and faces that would fold over when flattened (a
// wall beside a bottom, the dome's lowest ring round its base).
TEST(HoneyCombShellValidity, GroupsNamingNoFlatRegionAreRefused) {
    const trimesh::TriMesh cube = facetweave::honeycomb_test::box(20, 20, 20);
    const trimesh::TriMesh dome = shellDome(20.0f, 12, 48);
    std::vector<int> domeBase(48);
    std::vector<int> domeRing(96);
    for (int f = 0; f < 48; ++f)
        domeBase[f] = f;
    for (int f = 0; f < 96; ++f)
        domeRing[f] = 48 + f;
    const struct {
        const char* name;
        const trimesh::TriMesh* mesh;
        std::vector<std::vector<int>> groups;
    } cases[] = {
        {"no groups", &cube, {}},
        {"first group empty", &cube, {{}, {0}}},
        {"negative face", &cube, {{0}, {-1}}},
        {"face past the end in a third group", &cube, {{0}, {1}, {12}}},
        {"bottom and a wall", &cube, {{0, 1}, {4, 5}}},
        {"a wall first", &cube, {{4}, {0, 1}}},
        {"dome base and its lowest ring", &dome, {domeBase, domeRing}},
        {"dome's lowest ring first", &dome, {domeRing, domeBase}},
    };
    for (const auto& c : cases) {
        CombParam param = shellFineCells();
        param.selectionMode = 1;
        param.faceGroups = c.groups;
        ErrorCode code = facetweave::NoError;
        EXPECT_FALSE(facetweave::honeyCombGenerate(c.mesh, code, param, nullptr)) << c.name;
        EXPECT_EQ(code, facetweave::InvalidMode) << c.name;
    }
}

// A C-shaped block open to +x: a 2 mm arm along the bottom, a 2 mm gap over
// its right half, the body above. Faces 12, 13 are the bottom, 20, 21 the
// underside of the gap's roof, 2 mm above the arm.
trimesh::TriMesh shellHookedBlock() {
    return shellExtrudedProfile(
        {{0, 0}, {20, 0}, {20, 2}, {10, 2}, {10, 4}, {20, 4}, {20, 10}, {0, 10}},
        {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 7}, {4, 5, 6}, {4, 6, 7}});
}

// Flattening drags a region through whatever lies closer under it than its
// sag; those crossings, which the input did not have, are refused, the
// input's own are not held against it. The gap's roof flattened onto the
// bottom passes through the arm; the elk's region sags 5.6 mm, over faces
// near its rim that come to cross it (the elk crosses itself at 7 face pairs
// already, and its shell came back with 11).
TEST(HoneyCombShellValidity, FlatteningThroughTheModelIsRefused) {
    const trimesh::TriMesh hooked = shellHookedBlock();
    ASSERT_TRUE(testing_support::is_valid_closed_mesh(hooked, "hooked block"));
    CombParam groups = shellFineCells();
    groups.selectionMode = 1;
    groups.faceGroups = {{12, 13}, {20, 21}};
    ErrorCode code = facetweave::NoError;
    EXPECT_FALSE(facetweave::honeyCombGenerate(&hooked, code, groups, nullptr));
    EXPECT_EQ(code, facetweave::FlatteningCrosses);
    groups.faceGroups = {{12}, {13}}; // the bottom alone lies flat already
    shellExpectSound(hooked, groups, "hooked block's bottom");

    const auto elk = shellDataMesh("elk", 60.0f);
    if (!elk) {
        GTEST_SKIP() << "libcgal-dev (its data archive) is not installed";
    }
    ASSERT_GT(testing_support::cgal_mesh_validity(*elk).self_intersecting_pairs, 0u);
    code = facetweave::NoError;
    EXPECT_FALSE(facetweave::honeyCombGenerate(&*elk, code, shellFineCells(), nullptr));
    EXPECT_EQ(code, facetweave::FlatteningCrosses);
    facetweave::InteractiveComb comb(std::make_shared<trimesh::TriMesh>(*elk));
    EXPECT_FALSE(comb.generate(CombParam{}, nullptr));
}

} // namespace
