#include "engine/model/TriangleSelector.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/CapturedLog.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace Plyvex {
namespace {

TriangleMesh one_triangle() {
    IndexedMesh its;
    its.vertices = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    its.indices = {{0, 1, 2}};
    return TriangleMesh(its);
}

// Two facets sharing edge 1-2 (facet 0 runs it 1 -> 2, facet 1 runs 2 -> 1).
TriangleMesh two_triangles() {
    IndexedMesh its;
    its.vertices = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}};
    its.indices = {{0, 1, 2}, {2, 1, 3}};
    return TriangleMesh(its);
}

PaintData paint(std::initializer_list<std::pair<int, const char*>> strings) {
    FacetsAnnotation annotation;
    for (const auto& [facet, digits] : strings)
        EXPECT_TRUE(annotation.triangle_from_hex(facet, digits));
    return annotation.data();
}

TEST(TriangleSelector, SplitInFour) {
    const TriangleMesh mesh = one_triangle();
    TriangleSelector selector(mesh, 0.6f);
    selector.deserialize(paint({{0, "48043"}}), false);

    const IndexedMesh enforced = selector.facets_of_state(PaintState::Enforcer);
    EXPECT_EQ(enforced.indices, (std::vector<Vec3i32>{{0, 1, 2}, {1, 3, 2}}));
    EXPECT_EQ(enforced.vertices, (std::vector<Vec3f>{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}));
    EXPECT_TRUE(enforced.properties.empty());
    EXPECT_EQ(selector.facets_of_state(PaintState::Blocker).indices,
              (std::vector<Vec3i32>{{0, 1, 2}}));
    EXPECT_EQ(selector.facets_of_state(PaintState::Blocker).vertices,
              (std::vector<Vec3f>{{2, 0, 0}, {4, 0, 0}, {2, 2, 0}}));
    EXPECT_EQ(selector.facets_of_state(PaintState::None).indices.size(), 1u);
}

TEST(TriangleSelector, SplitInTwoOnSpecialSide) {
    const TriangleMesh mesh = one_triangle();
    TriangleSelector selector(mesh, 0.6f);
    selector.deserialize(paint({{0, "849"}}), false);
    // Special side 2: the corner opposite the split edge is vertex 2, the split
    // edge runs from vertex 0 to vertex 1.
    const IndexedMesh blocked = selector.facets_of_state(PaintState::Blocker);
    EXPECT_EQ(blocked.vertices, (std::vector<Vec3f>{{0, 4, 0}, {0, 0, 0}, {2, 0, 0}}));
    const IndexedMesh enforced = selector.facets_of_state(PaintState::Enforcer);
    EXPECT_EQ(enforced.vertices, (std::vector<Vec3f>{{2, 0, 0}, {4, 0, 0}, {0, 4, 0}}));
}

TEST(TriangleSelector, NeighboursShareMidpointsAndTJunctionsAreSplit) {
    const TriangleMesh mesh = two_triangles();
    {
        TriangleSelector both(mesh, 0.6f);
        both.deserialize(paint({{0, "00003"}, {1, "00003"}}), false);
        const IndexedMesh pieces = both.facets_of_state(PaintState::None);
        EXPECT_EQ(pieces.indices.size(), 8u);
        EXPECT_EQ(pieces.vertices.size(), 9u); // the shared edge's midpoint once
        EXPECT_EQ(both.facets_of_state_exact(PaintState::None).indices.size(), 8u);
    }
    TriangleSelector one(mesh, 0.6f);
    one.deserialize(paint({{0, "00003"}}), false);
    EXPECT_EQ(one.facets_of_state(PaintState::None).indices.size(), 5u);
    const IndexedMesh exact = one.facets_of_state_exact(PaintState::None);
    ASSERT_EQ(exact.indices.size(), 6u);
    EXPECT_EQ(exact.vertices.size(), 7u);
    // Facet 1 comes out as two triangles through the midpoint (2, 2, 0).
    const Vec3f middle(2, 2, 0);
    for (size_t f = 4; f < 6; ++f) {
        int through = 0;
        for (int k = 0; k < 3; ++k)
            through += exact.vertices[size_t(exact.indices[f][k])] == middle;
        EXPECT_EQ(through, 1) << f;
    }
}

TEST(TriangleSelector, FinerNeighbourSplitsAreFollowedDeep) {
    // Facet 0 split in four, its child on the shared edge split again; facet 1
    // is whole: its shared edge carries three vertices.
    const TriangleMesh mesh = two_triangles();
    TriangleSelector selector(mesh, 0.6f);
    selector.deserialize(paint({{0, "000003003"}}), false);
    const IndexedMesh exact = selector.facets_of_state_exact(PaintState::None);
    EXPECT_EQ(selector.facets_of_state(PaintState::None).indices.size(), 8u);
    EXPECT_EQ(exact.indices.size(), 7u + 4u);
    double area = 0;
    for (const Vec3i32& f : exact.indices)
        area += 0.5 * (exact.vertices[size_t(f[1])] - exact.vertices[size_t(f[0])])
                          .cross(exact.vertices[size_t(f[2])] - exact.vertices[size_t(f[0])])
                          .z();
    EXPECT_DOUBLE_EQ(area, 16.); // all pieces wound like their facets, nothing lost
}

// Unsigned area of the pieces.
double pieces_area(const IndexedMesh& pieces) {
    double area = 0;
    for (const Vec3i32& f : pieces.indices)
        area += 0.5 * (pieces.vertices[size_t(f[1])] - pieces.vertices[size_t(f[0])])
                          .cross(pieces.vertices[size_t(f[2])] - pieces.vertices[size_t(f[0])])
                          .norm();
    return area;
}

// Facets that repeat a corner have no area, and neither their pieces nor those of
// their neighbours may gain any from them. An edge of such a facet names a corner
// twice, and a split that looked up the midpoint of the edge from that corner
// found another edge's: passed on between two such facets, or from them to a
// facet with area, it lay off the edge and cut pieces with area out of nothing.
TEST(TriangleSelector, FacetsThatRepeatACornerAddNoPaintedArea) {
    // Corners 0, 1, 2 span a facet of area 8; corner 3 lies off its edge 0-1.
    const std::vector<Vec3f> corners{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}};
    const struct {
        const char* what;
        std::vector<Vec3i32> facets;
        PaintData painting;
        PaintState state;
        double area; // of the pieces in that state, plain and exact
    } cases[] = {
        {"two painted facets that repeat a corner, side by side",
         {{0, 1, 0}, {0, 0, 2}},
         paint({{0, "44443"}, {1, "44443"}}),
         PaintState::Enforcer,
         0},
        {"a facet with area after a chain of such facets, all painted",
         {{1, 3, 1}, {1, 1, 0}, {0, 1, 2}},
         paint({{0, "44443"}, {1, "44443"}, {2, "44443"}}),
         PaintState::Enforcer,
         8},
        {"the same with the facet with area unpainted",
         {{1, 3, 1}, {1, 1, 0}, {0, 1, 2}},
         paint({{0, "44443"}, {1, "44443"}}),
         PaintState::None,
         8},
        {"such facets beside a facet split in four",
         {{0, 1, 2}, {2, 1, 3}, {1, 1, 2}, {2, 1, 2}, {0, 0, 0}},
         paint({{0, "00003"}}),
         PaintState::None,
         16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IndexedMesh its;
        its.vertices = corners;
        its.indices = c.facets;
        const TriangleMesh mesh(its);
        TriangleSelector selector(mesh, 0.6f);
        selector.deserialize(c.painting, false);
        EXPECT_DOUBLE_EQ(pieces_area(selector.facets_of_state(c.state)), c.area);
        EXPECT_DOUBLE_EQ(pieces_area(selector.facets_of_state_exact(c.state)), c.area);
    }
}

TEST(TriangleSelector, BadIndexLoadsNothing) {
    const TriangleMesh mesh = two_triangles();
    TriangleSelector selector(mesh, 0.6f);
    testing_support::start_log_capture();
    selector.deserialize(paint({{0, "4"}, {2, "8"}}), false);
    EXPECT_EQ(testing_support::take_log_capture(),
              "Plyvex::TriangleSelector::deserializearray bound:error:triangle_id >= "
              "int(m_triangles.size())\n");
    EXPECT_EQ(selector.facets_of_state(PaintState::None).indices.size(), 2u);
    EXPECT_TRUE(selector.facets_of_state(PaintState::Enforcer).indices.empty());
    // A second load into the same selector: index 3 names a child, not a facet.
    selector.deserialize(paint({{0, "48043"}}), false);
    testing_support::start_log_capture();
    selector.deserialize(paint({{3, "4"}}), false);
    EXPECT_FALSE(testing_support::take_log_capture().empty());
    selector.reset();

    std::vector<IndexedMesh> by_state;
    selector.facets_by_state(by_state);
    EXPECT_EQ(by_state.size(), 17u);
    EXPECT_EQ(by_state[0].indices.size(), 2u);
}

TEST(TriangleSelector, MalformedFacetDataIsSkipped) {
    // Data that did not pass through the string reader: facet 0's tree claims
    // four children but its bits hold one, facet 1 is fine.
    PaintData data;
    data.bits.push_nibble(3);
    data.bits.push_nibble(4);
    data.triangles.emplace_back(0, 0);
    data.triangles.emplace_back(1, 8);
    data.bits.push_nibble(8);
    const TriangleMesh mesh = two_triangles();
    TriangleSelector selector(mesh, 0.6f);
    selector.deserialize(data, false);
    EXPECT_EQ(selector.facets_of_state(PaintState::Blocker).indices.size(), 1u);
    EXPECT_EQ(selector.facets_of_state(PaintState::None).indices.size(), 1u);
    EXPECT_TRUE(TriangleSelector::contains_state(data, PaintState::Blocker));
}

TEST(TriangleSelector, StatesAboveTheMaximum) {
    const TriangleMesh mesh = two_triangles();
    const PaintData data = paint({{0, "EC"}, {1, "0C"}});
    TriangleSelector selector(mesh, 0.6f);
    selector.deserialize(data, false);
    EXPECT_EQ(selector.facets_of_state(PaintState::None).indices.size(), 1u);
    EXPECT_EQ(selector.facets_of_state(PaintState(3)).indices.size(), 1u);

    EXPECT_TRUE(TriangleSelector::contains_state(data, PaintState(3)));
    EXPECT_TRUE(TriangleSelector::contains_state(data, PaintState(17)));
    EXPECT_FALSE(TriangleSelector::contains_state(data, PaintState::None));
    EXPECT_FALSE(TriangleSelector::contains_state(PaintData{}, PaintState::None));
    EXPECT_TRUE(TriangleSelector::contains_state(paint({{0, "849"}}), PaintState::Blocker));
    // A split child inside a split: every leaf is reached, nothing past the tree.
    const PaintData nested = paint({{0, "000546"}, {1, "4"}});
    EXPECT_TRUE(TriangleSelector::contains_state(nested, PaintState::None));
    EXPECT_FALSE(TriangleSelector::contains_state(nested, PaintState::Blocker));
}

// A random well-formed tree, states up to 16 and a painted or split root.
std::string random_tree(std::mt19937& random, int depth) {
    std::string out;
    const auto leaf = [&]() {
        const uint32_t state = random() % 17;
        if (state < 3)
            return std::string(1, "048"[state]);
        return std::string(1, "0123456789ABCDEF"[state - 3]) + "C";
    };
    if (depth == 0 || random() % 3 == 0)
        return leaf();
    const uint32_t sides = 1 + random() % 3;
    const uint32_t side = sides == 3 ? 0 : random() % 3;
    // Children follow last first; the string is read from its end.
    for (uint32_t c = 0; c <= sides; ++c)
        out += random_tree(random, depth - 1);
    return out + "0123456789AB"[sides | side << 2];
}

TEST(TriangleSelector, RandomPaintStringsRoundTrip) {
    const TriangleMesh mesh(test::cube(10));
    std::mt19937 random(2024);
    for (int round = 0; round < 40; ++round) {
        FacetsAnnotation in;
        std::vector<std::string> strings(12);
        for (int f = 0; f < 12; ++f) {
            if (random() % 4 == 0)
                continue;
            do
                strings[size_t(f)] = random_tree(random, 4);
            while (strings[size_t(f)] == "0");
            ASSERT_TRUE(in.triangle_from_hex(f, strings[size_t(f)]));
        }
        TriangleSelector selector(mesh, 0.6f);
        selector.deserialize(in.data(), false);
        FacetsAnnotation out;
        out.set_data(selector.serialize());
        SCOPED_TRACE(round);
        EXPECT_TRUE(out.equals(in));
        for (int f = 0; f < 12; ++f)
            EXPECT_EQ(out.triangle_to_hex(f), strings[size_t(f)]) << f;
    }
}

} // namespace
} // namespace Plyvex
