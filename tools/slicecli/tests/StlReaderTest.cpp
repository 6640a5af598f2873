/*
 * Feeds the STL reader meshes built in memory, plus two real models when they are installed, and
 * checks which corners become one vertex, how vertices are numbered and which input is refused.
 * The binary cases go through stl_binary, whose bytes parse_stl takes together with a name for its
 * messages. The rule behind the welding tests is that equal positions share a vertex, numbered by
 * first appearance in the file, whatever the thread count or the file's dialect. The last test
 * leaves the reader and checks the generated cube's edges and height.
 */
#include "tools/slicecli/StlReader.hpp"

#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>

#include <tbb/task_arena.h>

namespace {

// Lays out 80 header bytes, a 4-byte count, then 50 bytes a facet: 12 of normal, 36 of corners, 2
// of attributes. The count is a separate parameter so that a test can declare more facets than it
// supplies. Normals stay zero, so the expected meshes rest on the corners alone.
std::string stl_binary(const std::vector<std::array<float, 9>>& facets, uint32_t count) {
    std::string bytes(80, ' ');
    // The count goes out lowest byte first whatever the host's order: 1000 is 0x3E8, written as E8
    // 03 00 00.
    for (int i = 0; i < 4; ++i)
        bytes += char((count >> (8 * i)) & 0xff);
    for (const auto& facet : facets) {
        bytes.append(12, '\0');
        for (float value : facet) {
            // The float's own bits are copied, so -0, NaN and infinity reach the reader unchanged.
            char raw[4];
            std::memcpy(raw, &value, 4);
            bytes.append(raw, 4);
        }
        bytes.append(2, '\0');
    }
    return bytes;
}

TEST(SliceCliStl, BinaryAndAsciiWeldSharedCorners) {
    // The two triangles share the edge from (1, 0, 0) to (0, 1, 0), so six corners leave four
    // vertices.
    const std::vector<std::array<float, 9>> two = {{0, 0, 0, 1, 0, 0, 0, 1, 0},
                                                   {1, 0, 0, 1, 1, 0, 0, 1, 0}};
    auto binary = slicecli::parse_stl(stl_binary(two, 2), "two.stl");
    EXPECT_EQ(binary->faces.size(), 2u);
    EXPECT_EQ(binary->vertices.size(), 4u);
    EXPECT_EQ(binary->faces[1][0], binary->faces[0][1]);

    const std::string ascii = "solid two\n"
                              " facet normal 0 0 1\n  outer loop\n"
                              "   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
                              "  endloop\n endfacet\n"
                              " facet normal 0 0 1\n  outer loop\n"
                              "   vertex 1 0 0\n   vertex 1.5e0 1 0\n   vertex 0 1 0\n"
                              "  endloop\n endfacet\nendsolid two\n";
    auto text = slicecli::parse_stl(ascii, "two.stl");
    EXPECT_EQ(text->faces.size(), 2u);
    EXPECT_EQ(text->vertices.size(), 4u);
    EXPECT_FLOAT_EQ(text->vertices[text->faces[1][1]][0], 1.5f);
}

// A 100 x 100 grid of squares, two facets each, read with one thread and
// with eight: the corners are welded into the same vertices in the same order.
TEST(SliceCliStl, WeldingIsTheSameOnOneAndEightThreads) {
    std::vector<std::array<float, 9>> grid;
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j) {
            const auto x = float(i), y = float(j);
            // Both facets of a square name its diagonal's ends, and neighbouring squares repeat
            // the sides, so a point inside the grid is named by six corners that must become one
            // vertex.
            grid.push_back({x, y, 0, x + 1, y, 0, x + 1, y + 1, 0});
            grid.push_back({x, y, 0, x + 1, y + 1, 0, x, y + 1, 0});
        }
    const std::string bytes = stl_binary(grid, uint32_t(grid.size()));
    auto read_with = [&bytes](int threads) {
        // The arena caps the threads that parallel work inside execute may use. Both calls parse
        // the same bytes, so only the threading differs.
        tbb::task_arena arena(threads);
        return arena.execute([&] { return slicecli::parse_stl(bytes, "grid.stl"); });
    };
    const auto one = read_with(1);
    const auto eight = read_with(8);
    // 100 squares a side have 101 grid lines each way: the 60000 corners of 20000 facets weld into
    // 10201 vertices.
    EXPECT_EQ(one->vertices.size(), 101u * 101u);
    // The sizes are asserted rather than expected, because the loops below index both meshes with
    // the first one's counts.
    ASSERT_EQ(one->faces.size(), grid.size());
    ASSERT_EQ(eight->vertices.size(), one->vertices.size());
    ASSERT_EQ(eight->faces.size(), one->faces.size());
    for (size_t v = 0; v < one->vertices.size(); ++v)
        for (int axis = 0; axis < 3; ++axis)
            ASSERT_EQ(eight->vertices[v][axis], one->vertices[v][axis]) << "vertex " << v;
    for (size_t f = 0; f < one->faces.size(); ++f)
        for (int corner = 0; corner < 3; ++corner)
            ASSERT_EQ(eight->faces[f][corner], one->faces[f][corner]) << "facet " << f;
    // First appearance order: the first facet's corners are vertices 0, 1, 2.
    EXPECT_EQ(one->faces[0][0], 0);
    EXPECT_EQ(one->faces[0][2], 2);
}

// Older CAD programs write ASCII files in capitals; the same facets in any
// case (and binary) give the same mesh.
TEST(SliceCliStl, AsciiKeywordsInAnyCaseAndBinaryGiveTheSameMesh) {
    const std::string lower = "solid t\n facet normal 0 0 1\n  outer loop\n"
                              "   vertex 0 0 0\n   vertex -0 2 0\n   vertex 0 1E+00 3\n"
                              "  endloop\n endfacet\n"
                              " facet normal 0 0 1\n  outer loop\n"
                              "   vertex 0 0 0\n   vertex 0 2 0\n   vertex 5 5 5\n"
                              "  endloop\n endfacet\nendsolid t\n";
    std::string upper = lower;
    // The cast matters because toupper is undefined for negative values other than EOF, which a
    // signed char could hold.
    for (char& letter : upper)
        letter = char(std::toupper(static_cast<unsigned char>(letter)));
    const auto binary = slicecli::parse_stl(
        stl_binary({{0, 0, 0, -0.f, 2, 0, 0, 1, 3}, {0, 0, 0, 0, 2, 0, 5, 5, 5}}, 2), "b.stl");
    // The last spelling skips the first five letters of the lower-case text and puts "Solid" in
    // their place, giving a mixed-case keyword; the one before it puts white space ahead of the
    // first keyword.
    for (const std::string& text :
         {lower, upper, "\n\t" + upper, std::string("Solid") + (lower.c_str() + 5)}) {
        const auto mesh = slicecli::parse_stl(text, "t.stl");
        ASSERT_EQ(mesh->faces.size(), 2u) << text;
        // -0 and 0 weld; the first corner's position is kept, in file order.
        ASSERT_EQ(mesh->vertices.size(), 4u);
        EXPECT_EQ(mesh->faces[0][1], 1);
        EXPECT_EQ(mesh->faces[1][0], 0);
        EXPECT_EQ(mesh->faces[1][1], 1);
        EXPECT_EQ(mesh->faces[1][2], 3);
        EXPECT_FLOAT_EQ(mesh->vertices[3][0], 5);
        // -0 == 0 holds, so a plain comparison would also pass if the second facet's +0 had
        // replaced the first corner's value; only the sign bit tells them apart.
        EXPECT_TRUE(std::signbit(mesh->vertices[1][0])) << "the first corner's -0 is kept";
        for (size_t f = 0; f < 2; ++f)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(mesh->faces[f][k], binary->faces[f][k]);
        for (size_t v = 0; v < 4; ++v)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(mesh->vertices[v][k], binary->vertices[v][k]);
    }
}

// The refined elephant's facets with every tenth corner's zero coordinates
// written as -0: the reader welds them into the vertices (and the positions)
// that a map from position to first corner gives, in first-appearance order.
TEST(SliceCliStl, ElephantWeldsAsAMapOfPositionsDoes) {
    const std::optional<Plyvex::IndexedMesh> elephant = Plyvex::test::refined_elephant_on_bed();
    if (!elephant)
        GTEST_SKIP() << "libcgal-demo (the refined elephant) is not installed";
    std::vector<std::array<float, 9>> facets;
    // Counts corners across the whole mesh, so the -0 falls on changing places within a facet:
    // corners 0, 10 and 20 are facet 0 corner 0, facet 3 corner 1 and facet 6 corner 2.
    size_t corner = 0;
    for (const Plyvex::Vec3i32& f : elephant->indices) {
        std::array<float, 9>& facet = facets.emplace_back();
        for (int k = 0; k < 3; ++k, ++corner)
            for (int axis = 0; axis < 3; ++axis) {
                const float value = elephant->vertices[size_t(f[k])][axis];
                facet[size_t(3 * k + axis)] = value == 0 && corner % 10 == 0 ? -0.f : value;
            }
    }
    const auto mesh = slicecli::parse_stl(stl_binary(facets, uint32_t(facets.size())), "e.stl");

    // The reference: -0 and +0 are one place, the first corner's bits are kept.
    const auto place = [](const float* p) {
        // Adding +0 turns -0 into +0 and leaves other finite values as they are.
        return std::array<float, 3>{p[0] + 0.f, p[1] + 0.f, p[2] + 0.f};
    };
    std::map<std::array<float, 3>, int> vertex_at;
    std::vector<std::array<float, 3>> vertices;
    ASSERT_EQ(mesh->faces.size(), facets.size());
    for (size_t f = 0; f < facets.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const float* p = facets[f].data() + 3 * k;
            // emplace keeps an existing entry, so a repeated position yields the index of its
            // first corner. For a new position, the size before push_back is the index it is about
            // to take.
            const auto [at, added] = vertex_at.emplace(place(p), int(vertices.size()));
            // The raw coordinates are stored, not the map's key, since the key has lost the sign
            // of zero that is compared below.
            if (added)
                vertices.push_back({p[0], p[1], p[2]});
            ASSERT_EQ(mesh->faces[f][k], at->second) << "facet " << f << " corner " << k;
        }
    ASSERT_EQ(mesh->vertices.size(), vertices.size());
    for (size_t v = 0; v < vertices.size(); ++v)
        for (int axis = 0; axis < 3; ++axis) {
            ASSERT_EQ(mesh->vertices[v][axis], vertices[v][size_t(axis)]) << "vertex " << v;
            ASSERT_EQ(std::signbit(mesh->vertices[v][axis]),
                      std::signbit(vertices[v][size_t(axis)]))
                << "vertex " << v;
        }
}

TEST(SliceCliStl, AdmeshsCapitalBlockIsAClosedCube) {
    const std::string block = "/usr/share/doc/admesh/examples/block.stl";
    if (!std::filesystem::exists(block))
        GTEST_SKIP() << block << " is absent (Debian package admesh)";
    const auto mesh = slicecli::read_stl(block);
    // Six sides of two facets name 36 corners, which must weld into the cube's eight.
    EXPECT_EQ(mesh->faces.size(), 12u);
    EXPECT_EQ(mesh->vertices.size(), 8u);
}

TEST(SliceCliStl, BrokenFilesAreRefusedWithTheirReason) {
    const std::vector<std::array<float, 9>> one = {{0, 0, 0, 1, 0, 0, 0, 1, 0}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Each case pairs the input with a piece of the message it must cause. The first declares 1000
    // facets, which would take 84 + 50 * 1000 = 50084 bytes, but holds 134.
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {stl_binary(one, 1000), "neither"}, // count beyond the bytes
        {stl_binary({}, 0), "no facet"},    // empty
        {"solid x\n facet\n outer loop\n vertex 0 0\n", "three numbers"},
        {"solid x\n outer loop\n vertex 0 0 0\n vertex 1 0 0\n endloop\n", "three vertices"},
        {stl_binary({{0, 0, 0, nan, 0, 0, 0, 1, 0}}, 1), "finite"},
        {stl_binary({{0, 0, 0, 1, 0, 0, 0, -infinity, 0}}, 1), "finite"},
        {stl_binary({{0, 0, 0, 1, 0, 0, 0, 1, -2e7f}}, 1), "-2e+07 mm from the origin"},
        // A corner's coordinates are judged in order.
        {stl_binary({{0, 0, 0, 3e7f, nan, 0, 0, 1, 0}}, 1), "3e+07 mm from the origin"},
        {"solid x\n outer loop\n vertex 0 0 0\n vertex 1 0 0\n vertex 0 1 1e8\n endloop\n",
         "1e+08 mm from the origin"},
    };
    for (const auto& c : cases) {
        try {
            slicecli::parse_stl(c.bytes, "bad.stl");
            // This records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.reason;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
            // rfind from position 0 can match only at the very start, so the message must open
            // with the name given to parse_stl.
            EXPECT_EQ(std::string(error.what()).rfind("bad.stl: ", 0), 0u);
        }
    }
    EXPECT_THROW(slicecli::read_stl("/nonexistent/model.stl"), std::runtime_error);
}

TEST(SliceCliStl, CubeIsClosedAndStandsOnTheBed) {
    auto cube = slicecli::make_cube(20);
    EXPECT_EQ(cube->vertices.size(), 8u);
    EXPECT_EQ(cube->faces.size(), 12u);
    // Every edge is shared by exactly two faces, once in each direction.
    std::map<std::pair<int, int>, int> edges;
    // The 12 faces give 36 directed edges, which must pair up as 18 edges run once each way. A
    // flipped face would repeat a direction, and a hole would leave an edge without its reverse.
    for (const auto& face : cube->faces)
        for (int k = 0; k < 3; ++k)
            ++edges[{face[k], face[(k + 1) % 3]}];
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
    float low = 1e9f, high = -1e9f;
    for (const auto& vertex : cube->vertices) {
        low = std::min(low, vertex[2]);
        high = std::max(high, vertex[2]);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 20);
}

} // namespace
