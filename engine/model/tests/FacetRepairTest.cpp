/*
 * Exercises the linking of loose facets into a mesh and the repair built on it. Facets start as a
 * soup with separate corners; link_exact_edges pairs edges with equal end points,
 * link_nearby_edges then pairs those within a tolerance by moving corners, and removal passes drop
 * facets that are degenerate or have no link. The linking tests call these steps one by one and
 * inspect links and counters, while the repair tests run the whole sequence through
 * from_facet_set. One group of broken meshes is compared with admesh, live if it is installed and
 * from recorded figures otherwise.
 */
#include "engine/model/FacetRepair.hpp"
#include "engine/model/FacetEdgeLinking.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/ScratchDir.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

namespace Plyvex {
namespace {

using Triangle = std::array<Vec3f, 3>;

// A facet set as the host's producer makes it: stored normals from the winding.
FacetSet soup(const std::vector<Triangle>& triangles) {
    // Each triangle gets three vertices of its own, even where corners coincide, so neighbours can
    // be found through coordinates alone and not through shared indices.
    IndexedMesh mesh;
    for (const Triangle& t : triangles) {
        const int32_t first = int32_t(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), t.begin(), t.end());
        mesh.indices.emplace_back(first, first + 1, first + 2);
    }
    return facet_set_from_indexed(mesh);
}

// Undoes the sharing of vertices, so that an indexed fixture can be fed back through `soup`.
std::vector<Triangle> triangles_of(const IndexedMesh& mesh) {
    std::vector<Triangle> out;
    for (const Vec3i32& face : mesh.indices)
        out.push_back({mesh.vertices[size_t(face[0])], mesh.vertices[size_t(face[1])],
                       mesh.vertices[size_t(face[2])]});
    return out;
}

// Counts from the links themselves instead of the stats, which gives the comparison with admesh a
// figure independent of the counters. An edge open on one facet counts once.
int unlinked_edges(const FacetSet& set) {
    int open = 0;
    for (uint32_t i = 0; i < set.stats.facet_count; ++i)
        open += 3 - set.links[i].linked_count();
    return open;
}

const Vec3f A(0, 0, 0), B(1, 0, 0), C(0, 1, 0), D(0, 0, 1);

TEST(FacetLinking, ExactPassCodes) {
    struct Case {
        const char* name;
        Triangle second;
        int code;
    };
    // The code leads back to the neighbour's slot as (code + 1) % 3, so 2 means slot 0, its first
    // edge. Equal winding adds 3: 5 leads to the same slot but marks the pair as wound
    // inconsistently. The third case needs -0 and 0 to match although their bits differ, so
    // corners cannot be matched on raw bytes alone.
    const Case cases[] = {
        {"opposite winding", {B, A, D}, 2},
        {"same winding", {A, B, D}, 5},
        {"negative zero corner", {B, Vec3f(-0.f, 0.f, -0.f), D}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FacetSet set = soup({{A, B, C}, c.second});
        link_exact_edges(set);
        EXPECT_EQ(set.links[0].facet, (std::array<int32_t, 3>{1, -1, -1}));
        EXPECT_EQ(set.links[1].facet, (std::array<int32_t, 3>{0, -1, -1}));
        EXPECT_EQ(set.links[0].code[0], c.code);
        EXPECT_EQ(set.links[1].code[0], c.code);
        // One shared edge counts twice, once from each of its facets.
        EXPECT_EQ(set.stats.linked_edges, 2);
        EXPECT_EQ(set.stats.facets_linked_1, 2);
        EXPECT_EQ(set.stats.facets_linked_2, 0);
    }
}

TEST(FacetLinking, ExactPassDropsDegenerateFacets) {
    // {D, D, B} has two equal corners, so it has an edge of length zero that could never pair
    // properly. Once it is gone, the outer two facets still link along A-B.
    FacetSet set = soup({{A, B, C}, {D, D, B}, {B, A, D}});
    link_exact_edges(set);
    ASSERT_EQ(set.stats.facet_count, 2u);
    EXPECT_EQ(set.facets.size(), 2u);
    EXPECT_EQ(set.links.size(), 2u);
    EXPECT_EQ(set.facets[1].corners, (Triangle{B, A, D})); // the last facet moved in
    EXPECT_EQ(set.stats.degenerate_facets, 1);
    EXPECT_EQ(set.stats.facets_removed, 1);
    EXPECT_EQ(set.stats.linked_edges, 2);
    EXPECT_EQ(set.stats.min_edge_span, 0.f); // the producer's zero is never raised
}

TEST(FacetLinking, NearbyPassMovesTheFanOntoTheMatchedEdge) {
    // Facets 0 and 2 share edge C-A exactly; facet 1 meets facet 0's edge A-B
    // a hair away. Moving facet 0's corner A must move facet 2's as well.
    const Vec3f a(0.0001f, 0, 0), b(1.0001f, 0.0001f, 0);
    FacetSet set = soup({{A, B, C}, {b, a, D}, {A, C, Vec3f(-1, 0, 0)}});
    link_exact_edges(set);
    ASSERT_EQ(set.stats.linked_edges, 2);

    // A tolerance of 0 must neither link nor move anything. The check runs on a copy because the
    // nearby pass changes the set it is given.
    FacetSet untouched = set;
    link_nearby_edges(untouched, 0.f);
    EXPECT_EQ(untouched.stats.linked_edges, 2);
    EXPECT_EQ(untouched.facets[0].corners, set.facets[0].corners);

    // Facet 0 is the one that moves: its A and B become a and b, while facet 1 keeps its corners.
    // Without the move of facet 2 as well, the exact link along C-A would join edges that no
    // longer coincide.
    link_nearby_edges(set, 0.3f);
    EXPECT_EQ(set.links[0].facet[0], 1);
    EXPECT_EQ(set.links[1].facet[0], 0);
    EXPECT_EQ(set.stats.linked_edges, 4);
    EXPECT_EQ(set.stats.edges_fixed, 2);
    EXPECT_EQ(set.facets[0].corners[0], a);
    EXPECT_EQ(set.facets[0].corners[1], b);
    EXPECT_EQ(set.facets[2].corners[0], a);
    EXPECT_EQ(set.facets[1].corners, (Triangle{b, a, D}));
}

TEST(FacetLinking, FarCoordinatesAndTinyTolerancesStayInRange) {
    // Every quotient lies beyond the 32-bit cells: both ends clamp into one cell
    // and the edges are skipped instead of wrapping into false matches.
    const float far = 3e38f;
    // 3e38 is just below the largest float, and divided by 1e-30 it would be 3e68, beyond float
    // range too.
    FacetSet set = soup({{A, Vec3f(far, 0, 0), Vec3f(far, far, 0)},
                         {Vec3f(far, far, far), Vec3f(far, 0, far), Vec3f(0, 0, far)}});
    link_exact_edges(set);
    const FacetSet before = set;
    link_nearby_edges(set, 1e-30f);
    EXPECT_EQ(set.stats.linked_edges, 0);
    EXPECT_EQ(set.facets[0].corners, before.facets[0].corners);
    EXPECT_EQ(set.facets[1].corners, before.facets[1].corners);
}

TEST(FacetLinking, FanWalkAndRemovalSurviveBrokenLinks) {
    FacetSet set = soup({{A, B, C}, {A, C, D}, {B, A, D}});
    // 0 -> 1 -> 2 -> 1 -> ... never returns to 0.
    set.links[0].facet[0] = 1;
    set.links[1].facet[0] = 2;
    set.links[2].facet[0] = 1;
    set.links[0].code = set.links[1].code = set.links[2].code = {0, 0, 0};
    // The walk has to end although it never meets facet 0 again; waiting for the starting facet
    // alone would loop forever between facets 1 and 2.
    retarget_fan_vertex(set, 0, 0, D);
    EXPECT_EQ(set.facets[0].corners[1], D);

    // Facet 2 claims facet 0 as a neighbour that does not point back: moving it
    // reports the fault and still keeps both arrays in step with the count.
    set.links[1].facet = {-1, -1, -1};
    set.links[2].facet = {0, -1, -1};
    set.links[2].code = {2, -1, -1};
    testing_support::start_log_capture();
    // Facet 2, the last one, moves down into slot 1 and its neighbours should be told. Its code 2
    // leads to slot 0 of facet 0, which holds 1 instead of the old index 2: the two numbers in the
    // message.
    remove_facet(set, 1);
    EXPECT_EQ(testing_support::take_log_capture(),
              "in remove_facet: neighbor = 1 numfacets = 2 this is wrong\n");
    EXPECT_EQ(set.stats.facet_count, 2u);
    EXPECT_EQ(set.facets.size(), 2u);
    EXPECT_EQ(set.links.size(), 2u);
}

TEST(FacetLinking, UnlinkedFacetsGoOnlyWhenSomeFacetHasNoLink) {
    // The third facet shares no corner with the others and so has no link. The first two have one
    // link out of three each, which is enough to stay.
    FacetSet set = soup({{A, B, C}, {B, A, D}, {Vec3f(5, 5, 5), Vec3f(6, 5, 5), Vec3f(5, 6, 5)}});
    link_exact_edges(set);
    FacetSet linked_only = soup({{A, B, C}, {B, A, D}});
    link_exact_edges(linked_only);
    remove_unlinked_facets(linked_only);
    EXPECT_EQ(linked_only.stats.facet_count, 2u);

    remove_unlinked_facets(set);
    EXPECT_EQ(set.stats.facet_count, 2u);
    EXPECT_EQ(set.stats.facets_removed, 1);
    EXPECT_EQ(set.stats.facets_linked_1, 2);
}

TEST(FacetLinking, DegenerateFacetHandsItsLinksOn) {
    // Facet 1 collapses edge A-A'; its neighbours across the other two edges
    // (facets 0 and 2) become each other's neighbours.
    FacetSet set = soup({{A, B, C}, {B, A, A}, {A, B, D}});
    set.facets[1].corners = {B, A, C}; // linked while still a proper facet
    link_exact_edges(set);
    // The collapse has to come after linking, since link_exact_edges would drop a degenerate facet
    // itself and leave nothing to test here.
    set.facets[1].corners = {B, A, A};
    const int32_t linked_1 = set.stats.facets_linked_1;
    drop_degenerate_facet(set, 1);
    EXPECT_EQ(set.stats.facet_count, 2u);
    EXPECT_EQ(set.stats.facets_removed, 1);
    // The exact pass counts the degenerate facets it meets; a facet dropped directly like this
    // shows up in facets_removed alone.
    EXPECT_EQ(set.stats.degenerate_facets, 0);
    EXPECT_LE(set.stats.facets_linked_1, linked_1);
}

// Repairs the set in place, so callers can read its stats and links afterwards as well as the
// returned mesh. The capture surrounds the call because repair logs its start and end. EXPECT is
// used since ASSERT needs a function returning void.
TriangleMesh repaired(FacetSet& set, std::string* printed = nullptr) {
    TriangleMesh mesh;
    testing_support::start_log_capture();
    EXPECT_TRUE(mesh.from_facet_set(set, true));
    const std::string out = testing_support::take_log_capture();
    if (printed != nullptr)
        *printed = out;
    return mesh;
}

TEST(FacetRepair, EmptySetWritesNothing) {
    FacetSet set;
    std::string printed;
    const TriangleMesh mesh = repaired(set, &printed);
    // Not even the started and finished lines appear for a set without facets.
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(mesh.empty());
    EXPECT_EQ(mesh.stats.volume, 0.f);
}

TEST(FacetRepair, Cubes) {
    // Swapping two corners of a face reverses its winding. With all faces swapped the cube is
    // consistent but inside out; with one swapped, below, it disagrees with its neighbours.
    IndexedMesh inward = test::cube(2, Vec3f(1, 1, 1));
    for (Vec3i32& face : inward.indices)
        std::swap(face[0], face[1]);
    IndexedMesh last_reversed = test::cube(2, Vec3f(1, 1, 1));
    std::swap(last_reversed.indices.back()[0], last_reversed.indices.back()[1]);
    IndexedMesh two = test::cube(2, Vec3f(1, 1, 1));
    const IndexedMesh far = test::cube(1, Vec3f(5, 5, 5));
    // The first cube holds vertices 0 to 7, so the second cube's indices move up by 8 to match its
    // vertices appended below.
    for (const Vec3i32& face : far.indices)
        two.indices.push_back(face + Vec3i32::Constant(8));
    two.vertices.insert(two.vertices.end(), far.vertices.begin(), far.vertices.end());

    struct Case {
        const char* name;
        IndexedMesh mesh;
        // An inside-out cube has all 12 facets reversed but no normal left to correct, unlike the
        // cube with a single reversed facet. The volume is expected positive in either case: 2^3 =
        // 8, and 8 + 1 = 9 for two cubes.
        int reversed, parts, normals_corrected;
        float volume;
    };
    // The reversed facet keeps its stored normal through the flip, so the
    // normal pass corrects it afterwards.
    const Case cases[] = {
        {"outward", test::cube(2, Vec3f(1, 1, 1)), 0, 1, 0, 8.f},
        {"inward", inward, 12, 1, 0, 8.f},
        {"last facet reversed", last_reversed, 1, 1, 1, 8.f},
        {"two cubes", two, 0, 2, 0, 9.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FacetSet set = soup(triangles_of(c.mesh));
        std::string printed;
        const TriangleMesh mesh = repaired(set, &printed);
        EXPECT_EQ(printed, "TriangleMesh::repair() started\nTriangleMesh::repair() finished\n");
        const FacetSetStats& s = set.stats;
        EXPECT_EQ(s.facets_open_1 + s.facets_open_2 + s.facets_open_3, 0);
        EXPECT_EQ(s.facets_reversed, c.reversed);
        EXPECT_EQ(s.number_of_parts, c.parts);
        EXPECT_EQ(s.backwards_edges, 0);
        EXPECT_EQ(s.normals_corrected, c.normals_corrected);
        EXPECT_NEAR(s.volume, c.volume, 1e-5);
        // The soup of one cube has 12 * 3 = 36 separate corners; they have to merge back into the
        // 8 shared vertices.
        EXPECT_EQ(mesh.its.vertices.size(), c.mesh.vertices.size());
        EXPECT_EQ(mesh.stats.open_edges, 0);
        EXPECT_NEAR(mesh.stats.volume, c.volume, 1e-5);
    }
}

TEST(FacetRepair, ZeroStoredNormalIsReplacedAndCounted) {
    FacetSet set = soup(triangles_of(test::cube(2)));
    set.facets[3].normal = Vec3f::Zero();
    // Computed before the repair from the winding, which the repair leaves alone because the cube
    // already faces outward.
    const Vec3f expected = facet_computed_normal(set.facets[3]);
    repaired(set);
    EXPECT_EQ(set.stats.normals_corrected, 1);
    EXPECT_EQ(set.facets[3].normal, expected);
}

TEST(FacetRepair, OpenStripSharesEveryCorner) {
    // A fan of four facets about A, open on both sides: A is reached from
    // facet 1 only through the second sweep.
    const Vec3f E(-1, 0, 0), F(0, -1, 0);
    FacetSet set = soup({{A, B, C}, {A, C, E}, {A, E, F}, {A, F, Vec3f(1, -1, 0)}});
    const TriangleMesh mesh = repaired(set);
    // Twelve soup corners merge into six: A, the four named points around it and (1, -1, 0). Of
    // the 12 edge slots, the three inner edges use two each, which leaves 6 open.
    EXPECT_EQ(mesh.its.vertices.size(), 6u);
    EXPECT_EQ(mesh.stats.number_of_parts, 1);
    EXPECT_EQ(mesh.stats.open_edges, 6);
    // A is the first corner of every facet and has to be one vertex throughout, with index 0, even
    // though the fan does not close around it.
    for (const Vec3i32& face : mesh.its.indices)
        EXPECT_EQ(face[0], 0);
}

// Broken meshes made here, each with the figures admesh 0.98.4 reports after
// linking exactly and nearby (first tolerance 0), removing unconnected facets
// and fixing normals, without filling holes.
struct BrokenMesh {
    const char* name;
    std::vector<Triangle> triangles;
    // admesh's figures: final facets, open edges, parts, volume.
    uint32_t facets;
    int open_edges;
    int parts;
    float volume;
};

std::vector<Triangle> uv_sphere(float radius, int around, int across) {
    // The modulo makes the last column reuse the exact coordinates of the first, so the seam links
    // without any tolerance.
    const auto at = [&](int i, int j) {
        const double u = 2 * std::numbers::pi * (i % around) / around;
        const double v = std::numbers::pi * j / across;
        return Vec3f(float(radius * std::sin(v) * std::cos(u)),
                     float(radius * std::sin(v) * std::sin(u)), float(radius * std::cos(v)));
    };
    std::vector<Triangle> out;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            // Next to a pole one edge of the quad collapses, so just one of its two triangles is
            // kept there. That gives 24 * (2 * 12 - 2) = 528 facets for the sphere used below.
            if (j != across - 1)
                out.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
            if (j != 0)
                out.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
        }
    return out;
}

std::vector<BrokenMesh> broken_meshes() {
    std::vector<BrokenMesh> meshes;
    {
        // An open cube (one facet missing) with another facet wound inward.
        std::vector<Triangle> t = triangles_of(test::cube(10));
        // Eleven of the 12 facets remain, with 3 open edges around the gap. The volume is the sum
        // of one signed tetrahedron per facet; it falls short of 1000 by 50 * 10 / 3 = 166.67, the
        // share of the missing facet, which gives 833.33.
        t.pop_back();
        std::swap(t[2][0], t[2][1]);
        meshes.push_back({"open cube with a reversed facet", t, 11, 3, 1, 833.33337f});
    }
    {
        // A sphere whose northern cap was shifted by 2e-4 (a crack the nearby
        // pass closes), with a degenerate facet and a stray facet far away.
        std::vector<Triangle> t = uv_sphere(10, 24, 12);
        // Facets above the equator move, including their corners on it, while the facets below
        // keep theirs. The same points now differ by 2e-4 in x, which opens a crack all along the
        // equator.
        for (Triangle& tri : t)
            if (tri[0].z() + tri[1].z() + tri[2].z() > 0.f)
                for (Vec3f& corner : tri)
                    if (corner.z() >= 0.f)
                        corner.x() += 2e-4f;
        // Repeats a corner of facet 3 to make an edge of length zero, placed early so that facets
        // after it get renumbered when it goes. With the stray facet below, 530 facets go in and
        // 528 come out.
        t.insert(t.begin() + 7, Triangle{t[3][0], t[3][0], t[3][1]});
        t.push_back({Vec3f(40, 40, 40), Vec3f(41, 40, 40), Vec3f(40, 41, 40)});
        meshes.push_back({"cracked sphere", t, 528, 0, 1, 4070.5515f});
    }
    {
        // Two cubes passing through each other: a self-intersecting soup.
        std::vector<Triangle> t = triangles_of(test::cube(10));
        // Linking looks at edges and not at intersections, so the cubes stay two separate parts
        // and their overlap counts twice: 1000 + 1000 = 2000.
        for (const Triangle& tri : triangles_of(test::cube(10, Vec3f(4, 3, 2))))
            t.push_back(tri);
        meshes.push_back({"intersecting cubes", t, 24, 0, 2, 2000.f});
    }
    return meshes;
}

void write_ascii_stl(const std::string& path, const std::vector<Triangle>& triangles) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "solid broken\n");
    for (const Triangle& t : triangles) {
        std::fprintf(file, "facet normal 0 0 0\nouter loop\n");
        // Nine significant digits bring a float back exactly, so admesh starts from the same
        // coordinates as the facet set.
        for (const Vec3f& c : t)
            std::fprintf(file, "vertex %.9g %.9g %.9g\n", double(c.x()), double(c.y()),
                         double(c.z()));
        std::fprintf(file, "endloop\nendfacet\n");
    }
    std::fprintf(file, "endsolid broken\n");
    std::fclose(file);
}

// admesh's final figures for a file, or nothing when admesh is not installed.
std::optional<BrokenMesh> admesh_figures(const std::string& path) {
    if (std::system("command -v admesh >/dev/null 2>&1") != 0)
        return std::nullopt;
    const std::string command = "admesh -n -t 0 -u -d -v '" + path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string report;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        report += buffer;
    pclose(pipe);
    BrokenMesh figures{};
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        // Takes what follows the last space of the current line; it refers to `line`, so it has to
        // be called within the same round of the loop.
        const auto last_number = [&] { return std::stod(line.substr(line.find_last_of(' '))); };
        if (line.starts_with("Number of facets"))
            figures.facets = uint32_t(last_number());
        // The report groups facets by how many edges are disconnected, so a facet in group k adds
        // k open edges: 2 facets with one and 1 with two make 4.
        for (int k = 1; k <= 3; ++k)
            if (line.starts_with("Facets with " + std::to_string(k) + " disconnected"))
                figures.open_edges += k * int(last_number());
        // This line carries two figures: the parts directly after the colon and the volume at its
        // end.
        if (line.starts_with("Number of parts")) {
            figures.parts = std::stoi(line.substr(line.find(':') + 1));
            figures.volume = float(last_number());
        }
    }
    return figures;
}

TEST(FacetRepair, BrokenMeshesAgreeWithAdmesh) {
    const testing_support::ScratchDir scratch;
    for (const BrokenMesh& broken : broken_meshes()) {
        SCOPED_TRACE(broken.name);
        FacetSet set = soup(broken.triangles);
        const TriangleMesh mesh = repaired(set);
        const std::string path = scratch.path("mesh.stl");
        write_ascii_stl(path, broken.triangles);
        // The recorded figures are the fallback. A live result replaces the whole struct and has
        // no name, which is why the code below takes the name from `broken`.
        BrokenMesh expected = broken;
        if (const auto live = admesh_figures(path))
            expected = *live;
        std::printf("%s: admesh %u facets, %d open edges, %d parts, volume %.6f\n", broken.name,
                    expected.facets, expected.open_edges, expected.parts, double(expected.volume));
        EXPECT_EQ(set.stats.facet_count, expected.facets);
        EXPECT_EQ(mesh.facets_count(), expected.facets);
        EXPECT_EQ(unlinked_edges(set), expected.open_edges);
        EXPECT_EQ(set.stats.number_of_parts, expected.parts);
        EXPECT_NEAR(set.stats.volume, expected.volume, 1e-3 * expected.volume);
        EXPECT_NEAR(mesh.stats.volume, expected.volume, 1e-3 * expected.volume);
        if (std::string_view(broken.name) == "cracked sphere") {
            EXPECT_GT(set.stats.edges_fixed, 0); // the crack was closed by moving corners
            EXPECT_EQ(set.stats.degenerate_facets, 1);
            // The two removed are the degenerate facet and the stray one without links.
            EXPECT_EQ(set.stats.facets_removed, 2);
        }
    }
}

// A closed torus of 2 x around x across facets.
std::vector<Triangle> torus(int around, int across) {
    IndexedMesh mesh;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            const double u = 2 * std::numbers::pi * i / around;
            const double v = 2 * std::numbers::pi * j / across;
            const double r = 10 + 3 * std::cos(v);
            mesh.vertices.emplace_back(float(r * std::cos(u)), float(r * std::sin(u)),
                                       float(3 * std::sin(v)));
        }
    // Wraps in both directions, so the last ring and the last column share vertices with the first
    // and the surface closes. The ring radius is 10 and the tube radius 3.
    const auto at = [&](int i, int j) { return int32_t((i % around) * across + j % across); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            mesh.indices.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.indices.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return triangles_of(mesh);
}

// A shuffled torus keeps thousands of edges waiting at once, so the edge table
// grows several times and shifts slots about on every pair it finds; every edge
// still pairs, and of three facets on one edge the first two pair.
TEST(FacetLinking, ShuffledSoupLinksEveryEdgeAndEdgesPairInArrivalOrder) {
    std::vector<Triangle> shape = torus(100, 40);
    // A fixed seed gives the same shuffle on every run, so a failure can be reproduced.
    testing_support::SplitMix random(18);
    for (size_t i = shape.size() - 1; i > 0; --i)
        std::swap(shape[i], shape[random.below(uint32_t(i + 1))]);
    // The torus reaches no further than x = 13, so the three facets on edge p-q at x = 30 cannot
    // link to it.
    const Vec3f p(30, 0, 0), q(31, 0, 0);
    std::vector<Triangle> triangles{{p, q, Vec3f(30, 1, 0)}};
    triangles.insert(triangles.end(), shape.begin(), shape.end());
    triangles.push_back({q, p, Vec3f(30, -1, 0)});
    triangles.push_back({q, p, Vec3f(30, 0, 1)});
    FacetSet set = soup(triangles);
    link_exact_edges(set);

    // The facet at index 0 comes first, then the shape at 1 to shape.size(), so the two reversed
    // facets follow at shape.size() + 1 and + 2. The earlier one gets the link and the later stays
    // open.
    const auto first_fin = int32_t(shape.size() + 1);
    EXPECT_EQ(set.links[0].facet, (std::array<int32_t, 3>{first_fin, -1, -1}));
    EXPECT_EQ(set.links[size_t(first_fin)].facet[0], 0);
    EXPECT_EQ(set.links[size_t(first_fin) + 1].facet[0], -1);
    for (size_t i = 1; i <= shape.size(); ++i) {
        ASSERT_EQ(set.links[i].linked_count(), 3) << "facet " << i;
        for (size_t k = 0; k < 3; ++k) {
            const FacetLinks& other = set.links[size_t(set.links[i].facet[k])];
            // Links have to be mutual: the code stored with a link leads to the neighbour's slot,
            // and that slot has to point back to this facet.
            EXPECT_EQ(other.facet[size_t((set.links[i].code[k] + 1) % 3)], int32_t(i));
        }
    }
    EXPECT_EQ(set.stats.facets_linked_3, int32_t(shape.size()));
    // Three links for each torus facet, plus the two ends of the single pair on p-q.
    EXPECT_EQ(set.stats.linked_edges, int32_t(3 * shape.size() + 2));
}

} // namespace
} // namespace Plyvex
