/*
 * Checks how wall outlines and painted areas become seam candidates. A polygon goes through
 * build_loop_candidates, which adds one loop and its points, with their corner angles and painted
 * kinds, to a layer; gather_object_seam_candidates does this for a whole object and adds a search
 * tree per layer. Painting reaches both through a SeamModelInfo, filled either with boxes by
 * candidates_paint or from painted facets by collect_painted_seam_meshes. It has to be filled
 * before the candidates are built, as each point's kind is decided while it is made.
 */
#include "engine/seam/SeamCandidates.hpp"

#include "engine/model/IndexedMeshEditing.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/seam/PaintedSeamMeshes.hpp"
#include "engine/seam/tests/SeamObjectFixture.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace Plyvex {
namespace {

using seam_test::polygon_mm;
using seam_test::square_mm;

// Painted boxes straight into the record, with their trees.
void candidates_paint(SeamModelInfo& info, const std::vector<IndexedMesh>& enforcers,
                      const std::vector<IndexedMesh>& blockers) {
    for (const IndexedMesh& box : enforcers)
        indexed_mesh_merge(info.enforcers, box);
    for (const IndexedMesh& box : blockers)
        indexed_mesh_merge(info.blockers, box);
    // The trees come after all merges because they are built over the finished meshes; a box
    // merged later would not be in them. A list without boxes still gets its tree, over an empty
    // mesh.
    info.enforcers_tree = build_triangle_box_tree(info.enforcers, 0);
    info.blockers_tree = build_triangle_box_tree(info.blockers, 0);
}

TEST(SeamCandidates, ASquareTurnsAQuarterAtEachCornerSignedByItsOrientation) {
    const SeamModelInfo info;
    for (const bool clockwise : {false, true}) {
        Polygon square = square_mm(0, 0, 10);
        if (clockwise)
            square.orient_clockwise();
        LayerCandidates layer;
        // A null region is allowed and gives the loop a wall width of 0, as checked below.
        build_loop_candidates(square, 0.3f, nullptr, info, layer);
        ASSERT_EQ(layer.loops.size(), 1u);
        // The polygon does not repeat its first point, so there are four candidates. Loops
        // gathered from extrusions do repeat it and have five.
        ASSERT_EQ(layer.candidates.size(), 4u);
        // The end index is one past the last candidate of the loop.
        EXPECT_EQ(layer.loops[0].end_index, 4u);
        EXPECT_EQ(layer.loops[0].wall_width, 0.f);
        for (size_t k = 0; k < 4; ++k) {
            const CandidatePoint& c = layer.candidates[k];
            EXPECT_EQ(c.kind, CandidateKind::Neutral);
            EXPECT_EQ(c.loop_index, 0u);
            EXPECT_FLOAT_EQ(c.position.z(), 0.3f);
            // Candidate k belongs to vertex k in the polygon's own order, also when it runs
            // clockwise. Polygon points are scaled integers, and the factor 1e-6 turns them into
            // millimetres.
            EXPECT_FLOAT_EQ(c.position.x(), float(square.points[k].x) * 1e-6f);
            // A left turn is positive and a right turn negative, so the same square corner changes
            // its sign with the direction of the outline. On a counter-clockwise contour the
            // negative angles are the concave corners.
            EXPECT_NEAR(c.corner_angle, clockwise ? -std::numbers::pi / 2 : std::numbers::pi / 2,
                        1e-6)
                << (clockwise ? "clockwise" : "counter-clockwise") << " corner " << k;
        }
    }
}

TEST(SeamCandidates, CornerAnglesAreMeasuredOverArmsOfTheGivenLength) {
    // A square with a 0.1 mm notch on its bottom edge: measured with 0.5 mm arms
    // the notch's vertices see only a slight turn, with arms of 0 their own corners.
    const Polygon notched =
        polygon_mm({{0, 0}, {4.9, 0}, {5, 0.1}, {5.1, 0}, {10, 0}, {10, 10}, {0, 10}});
    std::vector<float> lengths;
    // Entry k is the length from vertex k to the one after it, and the modulo makes the last entry
    // the closing edge. Here entry 0 is 4.9 and entry 1 is about 0.141.
    for (size_t k = 0; k < notched.points.size(); ++k)
        lengths.push_back(
            float((notched.points[(k + 1) % notched.points.size()] - notched.points[k])
                      .to_vec2d()
                      .norm() *
                  1e-6));
    const std::vector<float> wide = vertex_corner_angles(notched, lengths, 0.5f);
    // An arm of a millionth of a millimetre is shorter than all edges here, so the angle comes
    // from the two edges that meet at the vertex.
    const std::vector<float> narrow = vertex_corner_angles(notched, lengths, 1e-6f);
    // Vertex 2 is the tip of the notch: the outline climbs at 45 degrees and falls at 45 degrees,
    // a right turn of 90.
    EXPECT_NEAR(narrow[2], -std::numbers::pi / 2, 1e-4);
    EXPECT_LT(std::abs(wide[2]), 0.5f);
    // Vertex 5 is the corner (10, 10). Its edges are 10 mm long, so arms of 0.5 mm stay on them
    // and still see the full quarter turn.
    EXPECT_NEAR(wide[5], std::numbers::pi / 2, 1e-4);
    // A single point has no direction to turn from, and its angle is 0 rather than NaN.
    EXPECT_EQ(vertex_corner_angles(polygon_mm({{1, 1}}), {0.1f}, 0.5f), std::vector<float>({0}));
}

TEST(SeamCandidates, EdgesNearAnEnforcerAreOversampledAndEachPointTestedAlone) {
    seam_test::SeamObject fixture;
    const ExPolygons islands = {ExPolygon(polygon_mm({{0, 0}, {1, 0}, {1, 10}, {0, 10}}))};
    Layer& layer = fixture.add_walled_layer(islands);
    SeamModelInfo info;
    // An enforcer reaching to x = 0 around the first vertex; the wall width is 0.45.
    candidates_paint(info, {test::box({-1, -1, -1}, {0, 0.01f, 1})}, {});
    LayerCandidates out;
    build_loop_candidates(islands[0].contour, 0.1f, layer.layer_regions[0], info, out);
    // The bottom edge alone gives six points. The other edges may add more, hence no exact count,
    // but fewer would make the indexing below run past the end.
    ASSERT_GE(out.candidates.size(), 6u);
    EXPECT_FLOAT_EQ(out.loops[0].wall_width, 0.45f);
    // The 1 mm edge is split into steps of 0.2 mm. The painted box ends at x = 0, so a point's x
    // is its distance: 0.4 is still within the wall width of 0.45, 0.6 is not.
    const std::vector<float> xs = {0, 0.2f, 0.4f, 0.6f, 0.8f, 1};
    const std::vector<CandidateKind> kinds = {CandidateKind::Enforced, CandidateKind::Enforced,
                                              CandidateKind::Enforced, CandidateKind::Neutral,
                                              CandidateKind::Neutral,  CandidateKind::Neutral};
    for (size_t k = 0; k < xs.size(); ++k) {
        EXPECT_NEAR(out.candidates[k].position.x(), xs[k], 1e-6) << "candidate " << k;
        EXPECT_FLOAT_EQ(out.candidates[k].position.y(), 0.f);
        EXPECT_EQ(out.candidates[k].kind, kinds[k]) << "candidate " << k;
        // Points 1 to 4 lie inside the edge, where the outline runs straight, so their angle is
        // exactly 0; points 0 and 5 are real corners.
        if (k > 0 && k < 5) {
            EXPECT_EQ(out.candidates[k].corner_angle, 0.f);
        }
    }
    // A loop farther from the painting than its edges are long keeps its vertices only.
    LayerCandidates far;
    build_loop_candidates(square_mm(50, 50, 10), 0.1f, layer.layer_regions[0], info, far);
    EXPECT_EQ(far.candidates.size(), 4u);
}

TEST(SeamCandidates, ABlockerBeatsAnEnforcer) {
    seam_test::SeamObject fixture;
    const ExPolygons islands = {ExPolygon(square_mm(0, 0, 10))};
    Layer& layer = fixture.add_walled_layer(islands);
    SeamModelInfo info;
    const IndexedMesh corner = test::box({-0.1f, -0.1f, -1}, {0.1f, 0.1f, 1});
    // The same box around (0, 0) is both enforcer and blocker, so the first vertex is claimed by
    // both. The second enforcer, around (10, 0), has no blocker over it.
    candidates_paint(info, {corner, test::box({9.9f, -0.1f, -1}, {10.1f, 0.1f, 1})}, {corner});
    LayerCandidates out;
    build_loop_candidates(islands[0].contour, 0.1f, layer.layer_regions[0], info, out);
    EXPECT_EQ(out.candidates.front().kind, CandidateKind::Blocked);
    // Shows that enforcers do take effect in this setup; otherwise the blocked first vertex would
    // prove nothing about which of the two wins.
    const auto enforced =
        std::count_if(out.candidates.begin(), out.candidates.end(),
                      [](const CandidatePoint& c) { return c.kind == CandidateKind::Enforced; });
    EXPECT_GT(enforced, 0);
}

TEST(SeamCandidates, TheLongestEnforcedRunGetsTheCentreWrappingRunsIncluded) {
    // Turns a pattern into one closed loop, 'E' for enforced and the rest neutral, and returns all
    // marked indices, so a second mark by mistake would show up too.
    const auto centres_of = [](const std::string& pattern, const std::vector<size_t>& sharp) {
        std::vector<CandidatePoint> candidates(pattern.size());
        for (size_t k = 0; k < pattern.size(); ++k)
            candidates[k].kind =
                pattern[k] == 'E' ? CandidateKind::Enforced : CandidateKind::Neutral;
        for (const size_t k : sharp)
            candidates[k].corner_angle = -1.f;
        mark_enforcer_centre(candidates, 0, candidates.size());
        std::vector<size_t> marked;
        for (size_t k = 0; k < candidates.size(); ++k)
            if (candidates[k].enforcer_centre)
                marked.push_back(k);
        return marked;
    };
    struct CentreCase {
        const char* name;
        std::string pattern;
        std::vector<size_t> sharp;
        std::vector<size_t> centre;
    };
    // In "EEE.E.EEEE" the run starts at 6 and wraps over 9 to 2, seven long, so its middle is 6 +
    // 3 = 9. Of an even run the later middle counts: 1 + 2 / 2 = 2. If the run has sharp corners,
    // one of them is marked instead of the plain middle, 3 in that case. A loop enforced all round
    // has no run with a start, and gets no mark.
    for (const CentreCase& c : {
             // Runs of 3 (wrapping: 9, 0, 1) and 5 (3 to 7): the middle of the 5.
             CentreCase{"wrapping shorter run", "EE.EEEEE.E", {}, {5}},
             CentreCase{"wrapping longer run", "EEE.E.EEEE", {}, {9}},
             CentreCase{"sharp corners of the run", ".EEEEE....", {1, 4}, {4}},
             CentreCase{"equal runs: the earlier", ".EE.EE", {}, {2}},
             CentreCase{"enforced all round", "EEEE", {}, {}},
             CentreCase{"nothing enforced", "....", {}, {}},
         })
        EXPECT_EQ(centres_of(c.pattern, c.sharp), c.centre) << c.name;
}

TEST(SeamCandidates, EveryLayerGetsItsLoopsAndALayerWithoutWallsOneDummy) {
    seam_test::SeamObject fixture;
    const ExPolygons islands = {ExPolygon(square_mm(0, 0, 10)), ExPolygon(square_mm(20, 0, 5))};
    fixture.add_walled_layer(islands);
    fixture.add_layer(islands, {});
    // Inner walls only, in one collection per island: the first collection stands
    // for the layer, the second adds nothing.
    Layer& inner = fixture.add_layer(islands, {});
    // Each wall loop sits in a collection of its own, one level deeper than the loops of the
    // walled layer, so gathering has to look inside collections here.
    for (const ExPolygon& island : islands) {
        auto* collection = new ExtrusionEntityCollection;
        collection->entities.push_back(
            seam_test::wall_loop(island.contour, ExtrusionRole::InnerWall));
        inner.layer_regions[0]->perimeters.entities.push_back(collection);
    }
    ObjectSeamLayers seams;
    const SeamModelInfo info;
    gather_object_seam_candidates(seams, *fixture.object, info);
    ASSERT_EQ(seams.layers.size(), 3u);
    EXPECT_EQ(seams.layers[0].loops.size(), 2u);
    // Each loop's closing point comes again: 4 corners and the repeated start.
    EXPECT_EQ(seams.layers[0].candidates.size(), 10u);
    // Indices count through the whole layer, so the second square starts at 5 and its third
    // corner, (25, 5), is candidate 7.
    EXPECT_EQ(seams.layers[0].loops[1].begin_index, 5u);
    for (size_t k = 0; k < 10; ++k)
        EXPECT_EQ(seams.layers[0].candidates[k].loop_index, k < 5 ? 0u : 1u) << k;
    const LayerCandidates& dummy = seams.layers[1];
    ASSERT_EQ(dummy.candidates.size(), 1u);
    // The dummy takes the slice height of its layer: layer 1 is built with 0.2 * 1 + 0.1 = 0.3.
    EXPECT_EQ(dummy.candidates[0].position, Vec3f(0, 0, 0.3f));
    EXPECT_EQ(dummy.loops[0].wall_width, 0.f);
    EXPECT_EQ(seams.layers[2].loops.size(), 1u);
    EXPECT_EQ(seams.layers[2].candidates.size(), 5u);
    // The trees find each layer's candidates.
    EXPECT_EQ(closest_point_index(seams.layers[0].candidate_tree, Vec3f(25.1f, 5.1f, 0.1f)), 7u);
    // The dummy keeps the tree from being empty, so even a query some 70 mm away gets a valid
    // index.
    EXPECT_EQ(closest_point_index(dummy.candidate_tree, Vec3f(50, 50, 0)), 0u);
}

TEST(SeamCandidates, PaintedFacetsOfTheVolumesBecomeEnforcersAndBlockers) {
    Print print;
    Model model;
    ModelObject* model_object = model.add_object();
    ModelVolume* volume = model_object->add_volume(TriangleMesh(test::cube(10, Vec3f(5, 5, 5))));
    model_object->add_instance();
    auto* object = new PrintObject(&print, model_object, Transform3d::Identity(),
                                   {{nullptr, model_object->instances[0], {}}});
    print.objects().push_back(object);
    // Without painting nothing is collected.
    SeamModelInfo none;
    // Collecting from an unpainted object must leave the record usable: the query below still
    // answers, with false, however large its radius.
    collect_painted_seam_meshes(none, *object);
    EXPECT_TRUE(none.enforcers.empty());
    EXPECT_FALSE(near_seam_enforcers(none, Vec3f(0, 0, 0), 100.f));
    // Facets 0 and 1 (the bottom) enforced, facet 2 (half the top) blocked.
    ASSERT_TRUE(volume->seam_facets.triangle_from_hex(0, "4"));
    ASSERT_TRUE(volume->seam_facets.triangle_from_hex(1, "4"));
    ASSERT_TRUE(volume->seam_facets.triangle_from_hex(2, "8"));
    SeamModelInfo info;
    collect_painted_seam_meshes(info, *object);
    // Painting is collected facet by facet into two separate meshes, two facets into one and a
    // single facet into the other.
    EXPECT_EQ(info.enforcers.indices.size(), 2u);
    EXPECT_EQ(info.blockers.indices.size(), 1u);
    // In the object's frame: centred on its centre offset.
    const Vec3f shift(float(object->center_offset().x * 1e-6),
                      float(object->center_offset().y * 1e-6), 0);
    // The cube reaches from 0 to 10, but the collected meshes are shifted by the centre offset, so
    // the points are shifted alike; z stays as it is. This one lies 0.1 mm above the enforced
    // bottom, within the radius of 0.2.
    EXPECT_TRUE(near_seam_enforcers(info, Vec3f(5, 5, 0.1f) - shift, 0.2f));
    // The middle of the cube is 5 mm from its nearest facet.
    EXPECT_FALSE(near_seam_enforcers(info, Vec3f(5, 5, 5) - shift, 0.2f));
    EXPECT_TRUE(near_seam_blockers(info, Vec3f(1, 1, 9.9f) - shift, 0.2f));
    // The top consists of two triangles. Both points are 0.1 mm below it, but this one lies under
    // the triangle that is not painted.
    EXPECT_FALSE(near_seam_blockers(info, Vec3f(9, 9, 9.9f) - shift, 0.2f));
}

} // namespace
} // namespace Plyvex
