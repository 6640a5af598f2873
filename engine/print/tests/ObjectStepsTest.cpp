/*
 * Runs the later steps of a print object with the real generators swapped for small recorders, so
 * the tests see which generator a step picks, what it reports and which state it ends in. A scene
 * saves the installed stages, puts its recorders in and restores the old ones when destroyed; the
 * stages are not kept per print, so nested scenes have to end in the reverse order of their
 * making. Other tests give the layers polygons by hand and check geometry: overhangs for lifting,
 * bridges taken out of overhangs, and facets cut into slabs.
 */
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/print/FacetProjection.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportSpotsParams.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/CancelledTaskGroup.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

using testing_support::mm;

// A print with one bare object of `layers` 0.2 mm layers and fake stages
// that record what ran; the installed stages are restored afterwards.
struct ObjectStepsScene {
    Print print;
    PrintObject* object = new PrintObject(&print);
    std::vector<std::string> ran;
    std::vector<PrintBase::SlicingStatus> reports;
    // The necessity recorder returns this when it runs, so a test fills it before
    // generate_support().
    SupportNecessityFindings findings;
    // Layers filled and ironed by the stand-in stages (they run in parallel).
    std::atomic<int> filled{0};
    std::atomic<int> ironed{0};
    // Read by the initialiser, before the constructor body installs the recorders, so it holds
    // what was there before.
    ObjectStepStages saved = object_step_stages();

    ObjectStepsScene() {
        print.objects().push_back(object);
        // The callback and the recorders capture this, so a scene must stay where it was built.
        print.set_status_callback(
            [this](const PrintBase::SlicingStatus& s) { reports.push_back(s); });
        ObjectStepStages fakes;
        fakes.layered_support = [this](PrintObject&) { ran.push_back("layered"); };
        fakes.organic_tree_support = [this](PrintObject&, const std::function<void()>& cancel) {
            cancel();
            ran.push_back("organic");
        };
        fakes.tree_support = [this](PrintObject&) { ran.push_back("tree"); };
        fakes.support_necessity = [this](PrintObject& o) {
            ran.push_back("check");
            // Leaves a support layer behind on purpose: the step has to remove it after the check.
            o.add_support_layer(0, 0, 0.2, 0.2);
            return findings;
        };
        fakes.layer_fills = [this](Layer&, const PrintObject&) { ++filled; };
        fakes.layer_ironing = [this](Layer&) { ++ironed; };
        set_object_step_stages(fakes);
    }
    ~ObjectStepsScene() { set_object_step_stages(saved); }

    // Layer i ends at 0.2 * (i + 1) and is cut at its middle: for i = 2 that is 0.6 and 0.5.
    void add_layers(size_t count) {
        for (size_t i = 0; i < count; ++i)
            object->create_layer(int32_t(i), 0.2, 0.2 * double(i + 1), 0.2 * double(i) + 0.1);
    }
    PrintStepState state(PrintObjectStep step) {
        std::scoped_lock lock(print.state_mutex());
        return object->step_table().entry(step).state;
    }
    std::vector<std::string> warnings() {
        std::scoped_lock lock(print.state_mutex());
        std::vector<std::string> out;
        for (const PrintStepWarning& w :
             object->step_table().entry(PrintObjectStep::Support).warnings)
            out.push_back(w.message);
        return out;
    }
};

// The scene stands apart from the gtest base so that table tests can build a fresh one for each
// case, with its own print and recorders.
struct ObjectStepsFixture : ObjectStepsScene, ::testing::Test {};

TEST(ObjectSteps, SupportStepChoosesItsGenerators) {
    struct Case {
        const char* name;
        bool enable;
        int enforce;
        int raft;
        size_t layers;
        SupportType type;
        SupportMaterialStyle style;
        std::vector<std::string> ran;
    };
    // Columns after the name start with enable, enforced layers, raft layers and object layers.
    // With support off and no enforced or raft layers only the necessity check runs, and so it
    // does for a single layer without a raft. The layered generator runs in the other rows. A tree
    // generator follows it only when support is enabled with a tree type: organic for the default
    // style here, the plain one for the hybrid style.
    const Case cases[] = {
        {"off", false, 0, 0, 5, stNormalAuto, smsDefault, {"check"}},
        {"one layer", true, 0, 0, 1, stNormalAuto, smsDefault, {"check"}},
        {"normal", true, 0, 0, 5, stNormalAuto, smsDefault, {"layered"}},
        {"enforced layers", false, 3, 0, 5, stTreeAuto, smsDefault, {"layered"}},
        {"raft only", false, 0, 2, 1, stTreeAuto, smsOrganic, {"layered"}},
        {"tree default", true, 0, 0, 5, stTree, smsDefault, {"layered", "organic"}},
        {"tree hybrid", true, 0, 0, 5, stTreeAuto, smsTreeHybrid, {"layered", "tree"}},
    };
    for (const Case& c : cases) {
        ObjectStepsScene f;
        f.add_layers(c.layers);
        f.object->config().enable_support.value = c.enable;
        f.object->config().enforce_support_layers.value = c.enforce;
        f.object->config().raft_layers.value = c.raft;
        f.object->config().support_type.value = c.type;
        f.object->config().support_style.value = c.style;
        f.object->generate_support();
        EXPECT_EQ(f.ran, c.ran) << c.name;
        EXPECT_EQ(f.state(PrintObjectStep::Support), PrintStepState::Done) << c.name;
        ASSERT_FALSE(f.reports.empty()) << c.name;
        EXPECT_EQ(f.reports[0].percent, 50) << c.name;
        // The check leaves no support layers behind.
        if (c.ran == std::vector<std::string>{"check"}) {
            EXPECT_TRUE(f.object->support_layers().empty()) << c.name;
        }
        // Done: a second run does nothing.
        f.object->generate_support();
        EXPECT_EQ(f.ran, c.ran) << c.name;
    }
}

TEST(ObjectSteps, SupportNecessityWarning) {
    struct Case {
        const char* name;
        SupportNecessityFindings found;
        std::vector<std::string> warnings;
    };
    const std::string advice = "#Please re-orient the object or enable support generation.";
    // Lengths are in scaled units, 1000000 to the millimetre. A cantilever warns only above 6 mm,
    // so 6000000 is silent and 6000001 warns. Floating regions warn with a length of 0 too, and
    // take the place of the cantilever warning when both are found.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"cantilever of 6 mm", {false, true, 6000000.}, {}},
        {"longer cantilever", {false, true, 6000001.}, {"floating cantilever" + advice}},
        {"floating", {true, false, 0.}, {"floating regions" + advice}},
        {"both", {true, true, 9e6}, {"floating regions" + advice}},
    };
    for (const Case& c : cases) {
        ObjectStepsScene f;
        f.add_layers(3);
        f.findings = c.found;
        f.object->generate_support();
        EXPECT_EQ(f.warnings(), c.warnings) << c.name;
        // The warning also goes out as a status with percent -1 and notification type 2; without a
        // warning there must be no such status.
        const bool reported = std::any_of(f.reports.begin(), f.reports.end(), [](const auto& s) {
            return s.percent == -1 && s.notification_type == 2;
        });
        EXPECT_EQ(reported, !c.warnings.empty()) << c.name;
    }
}

TEST_F(ObjectStepsFixture, MissingStageIsAClearErrorAndLeavesTheStepStarted) {
    add_layers(3);
    set_object_step_stages({});
    // With support off a missing stage would not be an error; a generator that enabled support
    // needs is one.
    object->config().enable_support.value = true;
    EXPECT_THROW(object->generate_support(), RuntimeError);
    EXPECT_EQ(state(PrintObjectStep::Support), PrintStepState::Started);
}

// The infill and ironing live above the print: the steps run the installed
// stage on every layer, and without one fail naming it.
TEST_F(ObjectStepsFixture, InfillAndIroningRunThroughTheirStages) {
    add_layers(4);
    object->generate_infill();
    object->ironing();
    EXPECT_EQ(filled.load(), 4);
    EXPECT_EQ(ironed.load(), 4);
    EXPECT_EQ(state(PrintObjectStep::Infill), PrintStepState::Done);

    for (const std::string missing : {"infill generator", "ironing generator"}) {
        // Saves the outer scene's recorders and puts them back at the end of the round.
        ObjectStepsScene bare;
        bare.add_layers(2);
        // Only one stage is taken out, so the error can be traced to that one.
        ObjectStepStages stages = object_step_stages();
        const bool fills = missing == "infill generator";
        if (fills)
            stages.layer_fills = nullptr;
        else
            stages.layer_ironing = nullptr;
        set_object_step_stages(stages);
        try {
            if (fills)
                bare.object->generate_infill();
            else
                bare.object->ironing();
            // The hand-written try lets the message be compared, and this line catches a run that
            // did not throw.
            ADD_FAILURE() << missing << ": no error";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("The ") + missing + " is not available in this build");
        }
    }
}

TEST_F(ObjectStepsFixture, WithoutTheNecessityCheckTheSupportStepStillFinishes) {
    add_layers(3);
    set_object_step_stages({});
    // With support off only the check would run, and it is optional: a missing one is passed over,
    // unlike a missing generator.
    object->generate_support();
    EXPECT_EQ(state(PrintObjectStep::Support), PrintStepState::Done);
}

TEST_F(ObjectStepsFixture, CurledExtrusionsOnlyForOverhangSpeeds) {
    PrintRegionConfig plain;
    plain.enable_overhang_speed.value = false;
    auto region = std::make_unique<PrintRegion>(plain, 1);
    // The list holds raw pointers to regions owned by this test. It is emptied at the end because
    // they are destroyed before the fixture's print.
    print.regions().push_back(region.get());
    // Two entries, the first empty, so that the estimate's settings, once made, log both messages
    // checked below: that only the first is used, and that it is empty.
    print.config().filament_type.values = {"", "PETG"};
    testing_support::start_log_capture();
    object->estimate_curled_extrusions();
    // Without overhang speeds the estimate's settings are never made.
    EXPECT_EQ(testing_support::take_log_capture().find("SupportSpotsGenerator"), std::string::npos);
    EXPECT_EQ(state(PrintObjectStep::CurledExtrusions), PrintStepState::Done);
    testing_support::start_log_capture();

    PrintRegionConfig fast = plain;
    fast.enable_overhang_speed.value = true;
    auto second = std::make_unique<PrintRegion>(fast, 2);
    print.regions().push_back(second.get());
    {
        std::scoped_lock lock(print.state_mutex());
        object->reset_step(PrintObjectStep::CurledExtrusions);
    }
    object->estimate_curled_extrusions();
    const std::string said = testing_support::take_log_capture();
    EXPECT_EQ(state(PrintObjectStep::CurledExtrusions), PrintStepState::Done);
    EXPECT_NE(said.find("only first will be used"), std::string::npos);
    EXPECT_NE(said.find("SupportSpotsGenerator error: empty filament_type"), std::string::npos);
    print.regions().clear();
}

TEST(SupportSpotsParams, FirstFilamentTypeAndConstants) {
    const SupportSpotsParams params({"PETG"}, 5000.5f, 3, 2, 4.5f);
    EXPECT_EQ(params.filament_type, "PETG");
    EXPECT_EQ(params.max_acceleration, 5000.5f);
    EXPECT_EQ(params.raft_layers_count, 3);
    // The expected values are written as a float holds them: 9806.65 becomes 9806.650390625, and
    // 0.00125 becomes 0.00124999997 and some further digits.
    EXPECT_EQ(params.gravity_constant, 9806.650390625f);
    EXPECT_EQ(params.filament_density, 0.0012499999720603228);
    EXPECT_EQ(params.malformations_additive_conflict_extruder_force, 637432.25f);
}

TEST_F(ObjectStepsFixture, CancelInTheLayerLoopKeepsItsTypeAndLeavesTheStepStarted) {
    // The loop itself: the exception reaches the caller as thrown, and the
    // indices after the cancel are not all run.
    std::atomic<size_t> done{0};
    EXPECT_THROW(parallel_for_layers_checked(
                     2000, [this] { print.raise_if_canceled(); },
                     [&](size_t i) {
                         // Only index 10 cancels. It is still counted, as nothing in the body
                         // checks for the cancel, and other indices already running may finish as
                         // well.
                         if (i == 10)
                             print.cancel();
                         ++done;
                     }),
                 CanceledException);
    EXPECT_LT(done.load(), 2000u);

    // A step: canceled after it started, it stays Started.
    Print fresh;
    // A second print is needed, as the loop above has canceled the fixture's own.
    auto* stepping = new PrintObject(&fresh);
    fresh.objects().push_back(stepping);
    for (size_t i = 0; i < 4; ++i)
        stepping->create_layer(int32_t(i), 0.2, 0.2 * double(i + 1), 0.2 * double(i) + 0.1);
    // Preparation is marked done beforehand, so generate_infill() goes straight on to the infill
    // step and the cancel falls there.
    stepping->mark_step_started(PrintObjectStep::PrepareInfill);
    stepping->mark_step_done(PrintObjectStep::PrepareInfill);
    // The report of 35 percent is made after the infill step has started, so the cancel arrives in
    // the middle of it.
    fresh.set_status_callback([&](const PrintBase::SlicingStatus& s) {
        if (s.percent == 35)
            fresh.cancel();
    });
    EXPECT_THROW(stepping->generate_infill(), CanceledException);
    std::scoped_lock lock(fresh.state_mutex());
    EXPECT_EQ(stepping->step_table().entry(PrintObjectStep::Infill).state, PrintStepState::Started);
}

// Nested in a task group that is being cancelled (the other branch of a pass
// failed), the loop is left with indices undone: it throws rather than return
// to code that would read them. Elsewhere it runs every index.
TEST(ObjectSteps, LayerLoopInACancelledTaskGroupThrows) {
    bool threw = false;
    testing_support::inside_cancelled_group([&] {
        try {
            parallel_for_layers(100, 1, [](size_t) {});
        } catch (const CanceledException&) {
            threw = true;
        }
    });
    EXPECT_TRUE(threw);
    std::atomic<size_t> done = 0;
    parallel_for_layers(100, 1, [&](size_t) { ++done; });
    EXPECT_EQ(done.load(), 100u);
}

TEST_F(ObjectStepsFixture, StepsOfAnObjectWithoutLayersRunNoLoop) {
    testing_support::start_log_capture();
    // This also runs the preparation, which is why PrepareInfill is expected to be Done without a
    // call of its own.
    object->generate_infill();
    object->ironing();
    object->simplify_extrusion_paths();
    const std::string said = testing_support::take_log_capture();
    EXPECT_NE(said.find("Filling layers in parallel - start"), std::string::npos);
    EXPECT_NE(said.find("Filling layers in parallel - end"), std::string::npos);
    for (PrintObjectStep step :
         {PrintObjectStep::PrepareInfill, PrintObjectStep::Infill, PrintObjectStep::Ironing,
          PrintObjectStep::SimplifyWallPaths, PrintObjectStep::SimplifyInfillPaths,
          PrintObjectStep::SimplifySupportPaths})
        EXPECT_EQ(state(step), PrintStepState::Done) << int(step);
    std::vector<int> percents;
    for (const auto& s : reports)
        percents.push_back(s.percent);
    // The steps report even with nothing to work on, and the percentage does not go back from one
    // to the next.
    EXPECT_EQ(percents, (std::vector<int>{25, 35, 75, 75, 75}));
}

TEST_F(ObjectStepsFixture, LiftOverhangsAboveTheRaft) {
    add_layers(4);
    for (Layer* layer : object->layers())
        layer->sliced_polygons = {ExPolygon(test::rectangle(0, 0, 10 * mm, 10 * mm))};
    // Layer 2 reaches 5 mm beyond the layer below.
    object->layers()[2]->sliced_polygons = {ExPolygon(test::rectangle(0, 0, 15 * mm, 10 * mm))};
    // An old overhang on the lowest layer, which the pass has to clear: that layer has none below
    // it to reach beyond.
    object->layers()[0]->overhang_polygons = {ExPolygon(test::rectangle(0, 0, mm, mm))};
    object->config().line_width.value = 150;
    object->config().line_width.percent = true;
    print.config().nozzle_diameter.values = {0.4};
    object->slicing_parameters().raft_base_layer_count = 1;

    object->detect_overhangs_for_lift();
    EXPECT_TRUE(object->layers()[0]->overhang_polygons.empty());
    EXPECT_TRUE(object->layers()[1]->overhang_polygons.empty());
    ASSERT_EQ(object->layers()[2]->overhang_polygons.size(), 1u);
    // The part beyond the lower layer grown by 0.18 mm (0.3 of the 0.6 mm line).
    const BoundingBox box = object->layers()[2]->overhang_bbox;
    // The inner edge comes from growing the lower layer, hence the tolerance of 2 units. The outer
    // edge is the layer's own and is met exactly.
    EXPECT_NEAR(box.min.x, 10 * mm + 180000, 2);
    EXPECT_EQ(box.max.x, 15 * mm);
    EXPECT_TRUE(object->layers()[3]->overhang_polygons.empty());
    EXPECT_EQ(reports.back().percent, 71);
}

TEST_F(ObjectStepsFixture, LiftOverhangsWithTheDefaultLineWidth) {
    // Walls of a prism slice a few micrometres apart from layer to layer; with
    // "line_width" left at 0 (the default width, 0.45 mm here) that is no
    // overhang, while a real one is still found past the default overlap, and
    // a layer repeating the one below hangs nowhere.
    add_layers(4);
    object->layers()[0]->sliced_polygons = {ExPolygon(test::rectangle(0, 0, 10 * mm, 10 * mm))};
    // The corners are off by at most 5 units, far within the overlap of 135000, so the difference
    // has to vanish.
    object->layers()[1]->sliced_polygons = {
        ExPolygon(Polygon{{-3, 2}, {10 * mm + 4, -1}, {10 * mm + 2, 10 * mm + 5}, {1, 10 * mm}})};
    object->layers()[2]->sliced_polygons = {ExPolygon(test::rectangle(0, 0, 15 * mm, 10 * mm))};
    object->layers()[3]->sliced_polygons = object->layers()[2]->sliced_polygons;
    print.config().nozzle_diameter.values = {0.4};
    ASSERT_EQ(object->config().line_width.value, 0);

    object->detect_overhangs_for_lift();
    EXPECT_TRUE(object->layers()[1]->overhang_polygons.empty());
    ASSERT_EQ(object->layers()[2]->overhang_polygons.size(), 1u);
    // 0.3 of the 0.45 mm line is 0.135 mm, so the overhang starts 135000 units past the lower
    // layer's edge at 10 mm.
    EXPECT_NEAR(object->layers()[2]->overhang_bbox.min.x, 10 * mm + 135000, 2);
    EXPECT_TRUE(object->layers()[3]->overhang_polygons.empty());
}

// Two islands 10 mm apart below a straight wall that spans them.
struct BridgeRemovalFixture : ObjectStepsFixture {
    std::unique_ptr<PrintRegion> region = std::make_unique<PrintRegion>(PrintRegionConfig(), 1);
    Layer* lower = nullptr;
    Layer* upper = nullptr;
    const float width = 400000.f;

    BridgeRemovalFixture() {
        add_layers(2);
        object->config().thick_bridges.value = true;
        print.config().nozzle_diameter.values = {0.4};
        lower = object->layers()[0];
        upper = object->layers()[1];
        lower->sliced_polygons = {ExPolygon(test::rectangle(0, 0, 10 * mm, 10 * mm)),
                                  ExPolygon(test::rectangle(20 * mm, 0, 30 * mm, 10 * mm))};
        // No slice step ran to fill the boxes, so they are added here, one for each island and in
        // the same order.
        for (const ExPolygon& island : lower->sliced_polygons)
            lower->sliced_bboxes.push_back(BoundingBox(island.contour.points));
        RegionLayer* layer_region = upper->add_region(region.get());
        auto* wall = new ExtrusionPath(ExtrusionRole::InnerWall);
        // Both ends lie 5 mm inside an island, and the part between x 10 and 20 hangs free: a
        // bridge of 10 mm.
        wall->polyline.points = {{5 * mm, 5 * mm}, {25 * mm, 5 * mm}};
        layer_region->perimeters.entities.push_back(wall);
    }
    // The area under the span that the wall's strip covers.
    static ExPolygons under_the_span() {
        // 8 by 0.2 mm in the middle of the gap, narrower than the 0.4 mm width passed for the
        // wall, so its strip can cover the area whole.
        return {ExPolygon(test::rectangle(11 * mm, 5 * mm - 100000, 19 * mm, 5 * mm + 100000))};
    }
    double remaining_area(float max_length, bool break_bridges) {
        // A fresh copy for each call, because remove_bridges_from_overhangs() cuts the bridges out
        // of the list it is given.
        ExPolygons overhangs = under_the_span();
        object->remove_bridges_from_overhangs(*lower, *upper, width, overhangs, max_length,
                                              break_bridges);
        double area = 0;
        for (const ExPolygon& e : overhangs)
            area += e.net_area();
        return area;
    }
};

TEST_F(BridgeRemovalFixture, StraightBridgesBetweenIslands) {
    const double whole = under_the_span()[0].net_area();
    // Lengths are in scaled units. The 10 mm bridge is within the 15 mm limit, so the whole area
    // is taken out.
    EXPECT_EQ(remaining_area(15.f * mm, false), 0.);
    // Too long and not to be broken: all of it stays.
    EXPECT_NEAR(remaining_area(5.f * mm, false), whole, whole * 1e-6);
    // Broken into anchored pieces: gaps around the cuts stay.
    const double broken = remaining_area(5.f * mm, true);
    EXPECT_GT(broken, 0.);
    EXPECT_LT(broken, whole);
    // No length: nothing is taken.
    EXPECT_EQ(remaining_area(0.f, true), whole);

    // A wall with one end in mid-air is no bridge.
    static_cast<ExtrusionPath*>(upper->layer_regions[0]->perimeters.entities[0])
        ->polyline.points.back() = {15 * mm, 5 * mm};
    // The wall now ends at x 15, in the middle of the gap, so even a limit of 50 mm does not make
    // it count.
    EXPECT_NEAR(remaining_area(50.f * mm, false), whole, whole * 1e-6);
}

TEST_F(BridgeRemovalFixture, BottomBridgeSurfaces) {
    // The wall goes, so that only the bridge surface can take overhang away.
    upper->layer_regions[0]->perimeters.clear();
    // Fills the gap between the islands exactly, 10 mm along x by 4 mm, and the angle of 0 set
    // below runs the bridge along x.
    Surface bridge(SurfaceType::BottomBridge,
                   ExPolygon(test::rectangle(10 * mm, 0, 20 * mm, 4 * mm)));
    bridge.bridge_angle = 0.;
    upper->layer_regions[0]->fill_surfaces.surfaces.push_back(bridge);
    auto remaining = [&](float max_length, bool break_bridges) {
        ExPolygons overhangs = {bridge.expolygon};
        object->remove_bridges_from_overhangs(*lower, *upper, width, overhangs, max_length,
                                              break_bridges);
        double area = 0;
        for (const ExPolygon& e : overhangs)
            area += e.net_area();
        return area;
    };
    EXPECT_EQ(remaining(11.f * mm, false), 0.);
    const double whole = bridge.expolygon.net_area();
    EXPECT_NEAR(remaining(5.f * mm, false), whole, whole * 1e-6);
    // Anchor strips across the bridge stay as overhang.
    const double anchored = remaining(5.f * mm, true);
    EXPECT_GT(anchored, 0.);
    EXPECT_LT(anchored, whole / 4);
    // Without a direction the surface is no bridge.
    upper->layer_regions[0]->fill_surfaces.surfaces[0].bridge_angle = -1;
    EXPECT_NEAR(remaining(11.f * mm, false), whole, whole * 1e-6);
}

TEST(FacetProjection, FacetsCutIntoSlabs) {
    // Slicing planes at 0.1, 0.3, 0.5, 0.7 mm.
    Print print;
    PrintObject object(&print);
    for (int i = 0; i < 4; ++i)
        object.create_layer(i, 0.2, 0.2 * (i + 1), 0.1 + 0.2 * i);
    struct Case {
        const char* name;
        std::vector<Vec3f> vertices;
        bool seam;
        uint64_t first;
        std::vector<size_t> outline_sizes;
    };
    // Slab 0 lies below the first plane and slab 4 above the last. The second case rises from z 0
    // to 0.6 and is cut at 0.1, 0.3 and 0.5: a corner of 3 points, a strip of 4, one of 5 as it
    // takes in the vertex at 0.35, and a tip of 3. The nearly flat facet, at most 0.0001 above the
    // plane at 0.3, goes whole to the slabs on both sides, 1 and 2. A vertical facet covers no
    // area seen from above and is projected with the seam flag set.
    const Case cases[] = {
        // Facing down (clockwise seen from above) is projected, up is not.
        {"up", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0.6f}}, false, 0, {}},
        {"down, three planes", {{0, 0, 0}, {0, 1, 0.6f}, {1, 0, 0.35f}}, false, 0, {3, 4, 5, 3}},
        {"one slab", {{0, 0, 0.15f}, {0, 1, 0.2f}, {1, 0, 0.25f}}, false, 1, {3}},
        {"nearly flat on a plane",
         {{0, 0, 0.30005f}, {0, 1, 0.3001f}, {1, 0, 0.3001f}},
         false,
         1,
         {3, 3}},
        {"above the top", {{0, 0, 1.f}, {0, 1, 1.1f}, {1, 0, 1.2f}}, false, 4, {3}},
        {"vertical seam mark", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0.6f}}, true, 0, {4, 4, 4, 3}},
    };
    for (const Case& c : cases) {
        IndexedMesh mesh;
        mesh.vertices = c.vertices;
        mesh.indices = {{0, 1, 2}};
        const FacetProjectionInput input{mesh,
                                         Eigen::Transform<float, 3, Eigen::Affine>::Identity(), 1.f,
                                         c.seam, object.layers()};
        // One slot for the one facet; it has to exist before the call.
        std::vector<FacetProjection> out(1);
        project_facets_onto_layers(input, 0, 1, out);
        std::vector<size_t> sizes;
        for (const Points& outline : out[0].outlines)
            sizes.push_back(outline.size());
        EXPECT_EQ(sizes, c.outline_sizes) << c.name;
        if (!sizes.empty()) {
            EXPECT_EQ(out[0].first_layer, c.first) << c.name;
        }
        // Outlines past the last layer belong to no layer.
        size_t placed = 0;
        for (const Polygons& layer : facet_projections_by_layer(out, object.layers().size()))
            placed += layer.size();
        // The facet above the top starts at slab 4 while the layers are 0 to 3, so its outline is
        // present in out but placed nowhere.
        EXPECT_EQ(placed, out[0].first_layer >= 4 ? 0u : sizes.size()) << c.name;
    }
}

} // namespace
} // namespace Plyvex
