// Supports that print, in every support style, measured from the G-code alone
// (SupportAudit.hpp): nothing starts in mid-air, the overhangs beyond the
// threshold angle have support under them, the z gaps and the xy distance
// hold, and the raft leaves the object its gap; on a plate of fixtures (a
// T-shape with 15 mm wings, a bridge, a sphere on a stalk, ramps of 15 to 60
// degrees, a wing over a shelf) sliced with the stock settings, and on the
// refined elephant at half size. One slice per style and settings is shared
// by the cases.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "engine/gcode/tests/SupportAudit.hpp"
#include "engine/gcode/tests/SupportPlate.hpp"

#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

using support_audit::Coverage;
using support_audit::describe;
using support_audit::Gaps;
using support_audit::MidAir;
using support_audit::PrintedLayers;
using support_audit::Stroke;
using support_plate::PlacedMesh;
using support_plate::Settings;
using support_plate::StockPlate;

// Each style in a test process of its own (a suite per style): the plate's
// slices of all six would take minutes under the sanitizers in one.
#define INSTANTIATE_FOR_EVERY_STYLE(suite)                                                         \
    INSTANTIATE_TEST_SUITE_P(Grid, suite, testing::Values("grid"));                                \
    INSTANTIATE_TEST_SUITE_P(Snug, suite, testing::Values("snug"));                                \
    INSTANTIATE_TEST_SUITE_P(Organic, suite, testing::Values("organic"));                          \
    INSTANTIATE_TEST_SUITE_P(TreeSlim, suite, testing::Values("tree_slim"));                       \
    INSTANTIATE_TEST_SUITE_P(TreeStrong, suite, testing::Values("tree_strong"));                   \
    INSTANTIATE_TEST_SUITE_P(TreeHybrid, suite, testing::Values("tree_hybrid"))

// Support on, of the style's own type, with `more` settings.
Settings support_of(const std::string& style, const Settings& more = {}) {
    const bool layered = style == "grid" || style == "snug";
    Settings settings{{"enable_support", "1"},
                      {"support_type", layered ? "normal(auto)" : "tree(auto)"},
                      {"support_style", style}};
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

struct SlicedSupport {
    std::string path;
    std::string gcode;
    PrintedLayers layers;
    // The model's overhangs beyond each threshold looked at.
    mutable std::map<double, std::vector<support_audit::OverhangPlace>> overhangs;

    const std::vector<support_audit::OverhangPlace>& overhangs_beyond(double threshold) const {
        auto found = overhangs.find(threshold);
        if (found == overhangs.end())
            found = overhangs.emplace(threshold, support_audit::overhang_places(layers, threshold))
                        .first;
        return found->second;
    }
};

// The slice of `meshes` with `settings` on `threads` threads, made once in
// the process under `name`.
const SlicedSupport& sliced(const std::string& name, const std::vector<PlacedMesh>& meshes,
                            const Settings& settings, int threads = 8) {
    static testing_support::ScratchDir scratch;
    static std::map<std::string, std::unique_ptr<SlicedSupport>> made;
    std::string key = name + "_" + std::to_string(threads);
    for (const auto& [k, v] : settings)
        key += "_" + k + "=" + v;
    std::unique_ptr<SlicedSupport>& slice = made[key];
    if (!slice) {
        slice = std::make_unique<SlicedSupport>();
        slice->path = scratch.path(std::to_string(made.size()) + ".gcode");
        slice->gcode = support_plate::slice_to_gcode(meshes, settings, slice->path, threads);
        slice->layers = support_audit::read_printed_layers(slice->gcode);
    }
    return *slice;
}

// A box on the bed, in mm.
struct Part {
    const char* name;
    double x0, x1, y0, y1;
    // Overhangs above this height only: lower down, beside a wall, the xy
    // distance leaves no room under them.
    double z0 = 0;
    // And below this one.
    double z1 = std::numeric_limits<double>::infinity();

    bool holds(double x, double y, double z) const {
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && z >= z0 && z <= z1;
    }
};

Part ramp_part(size_t i, const char* name) {
    const double x = StockPlate::ramps_x + 15. * double(i);
    // The underside starts 2 mm up at the post; within the xy distance of it
    // a millimetre higher. At the outer end the last steps of a steep slope
    // lie within the xy distance of the layers under them: half a
    // millimetre of the 60 degree ramp.
    return {name, x + 0.5, x + 12, StockPlate::y, StockPlate::y + 8, 3.0};
}

const Part t_wings{"T", StockPlate::t_x, StockPlate::t_x + 40, StockPlate::y, StockPlate::y + 10};
const Part bridge_deck{"bridge", StockPlate::bridge_x, StockPlate::bridge_x + 25, StockPlate::y,
                       StockPlate::y + 10};
const Part shelf_wing{"shelf", StockPlate::t_x, StockPlate::t_x + 30, StockPlate::shelf_y,
                      StockPlate::shelf_y + 10};
// The sphere's facets flatter than 30 degrees end 1.07 mm up its underside;
// higher, at 34 degrees, the audit's fifth-millimetre cells would still see
// the 0.3 mm steps between layers as overhangs.
const Part sphere_underside{
    "sphere", StockPlate::sphere_x, StockPlate::sphere_x + 16, StockPlate::y, StockPlate::y + 16, 0,
    5.3};

// The stock interface layers under a place: the contact and two more.
constexpr int stock_interface_layers = 3;

Coverage coverage_of(const SlicedSupport& slice, const Part& part, double threshold = 30,
                     double top_gap = 0.2, double reach = 1.0) {
    return support_audit::overhang_coverage(
        slice.layers, slice.overhangs_beyond(threshold), top_gap,
        [&](double x, double y, double z) { return part.holds(x, y, z); }, reach,
        stock_interface_layers);
}

std::vector<PlacedMesh> plate_parts(std::initializer_list<const char*> names) {
    std::vector<PlacedMesh> out;
    for (const PlacedMesh& placed : StockPlate::meshes())
        for (const char* name : names)
            if (placed.name == name)
                out.push_back(placed);
    return out;
}

class SupportOnThePlate : public testing::TestWithParam<std::string> {
protected:
    const SlicedSupport& plate() const {
        return sliced("plate", StockPlate::meshes(), support_of(GetParam()));
    }
};

// A support line whose run has nothing under it (neither support nor the
// object within a line width, nor bridging a short span) would print as
// strings in the air; the trees' merged branches and roofs over hollow bases
// did. A few millimetres of the whole plate's 10 to 60 m are tolerated.
TEST_P(SupportOnThePlate, NothingStartsInMidAir) {
    const MidAir air = support_audit::support_in_mid_air(plate().layers, 0.2);
    ASSERT_GT(air.support_length, 1000.);
    EXPECT_LE(air.mid_air_length, 15.)
        << "of " << air.support_length << " mm:" << describe(air.spots);
}

// The flat overhangs (the T's wings, the bridge, the wing over the shelf)
// and the slopes flatter than the stock 30 degrees (the 15 degree ramp, the
// sphere's curved underside) have support lines under them everywhere, and
// the three interface layers asked for; the slope at the threshold (the 30
// degree ramp, looked at as 35 degrees, where its steps stand out) nearly
// everywhere: organic tips stand about 2 mm apart along its narrow steps.
// The slim trees once thinned every tip off the sphere's rings, which have
// no corners to keep one, and left half its underside bare.
TEST_P(SupportOnThePlate, CoversTheOverhangsBeyondTheThresholdWithTheirInterface) {
    const SlicedSupport& slice = plate();
    struct Case {
        Part part;
        double audited_at, area, share;
    };
    const Case cases[]{
        {t_wings, 30, 100, 0.995},         {bridge_deck, 30, 100, 0.995},
        {shelf_wing, 30, 100, 0.995},      {ramp_part(0, "15 degrees"), 30, 10, 0.995},
        {sphere_underside, 30, 10, 0.995}, {ramp_part(1, "30 degrees"), 35, 10, 0.98}};
    for (const Case& k : cases) {
        const Coverage c = coverage_of(slice, k.part, k.audited_at);
        EXPECT_GT(c.overhang_area, k.area) << k.part.name;
        EXPECT_GE(c.share(), k.share)
            << k.part.name << " of " << c.overhang_area << " mm2:" << describe(c.uncovered);
        EXPECT_LE(c.thin_interface_area, 0.02 * c.covered_area)
            << k.part.name << " of " << c.covered_area
            << " mm2 (place: interface layers):" << describe(c.thin_interface);
    }
}

// The stock 0.2 mm gaps over and under the support, and its 0.35 mm from
// the object's sides: nowhere does a support line come closer.
TEST_P(SupportOnThePlate, KeepsTheGapsAndTheXyDistance) {
    const Gaps gaps = support_audit::support_gaps(plate().layers, 0.35);
    EXPECT_GE(gaps.top.min, 0.2 - 1e-3) << describe(gaps.top.spots);
    EXPECT_GE(gaps.bottom.min, 0.2 - 1e-3) << describe(gaps.bottom.spots);
    EXPECT_GT(gaps.bottom.length, 10.) << "no support stands on the shelf";
    EXPECT_LE(gaps.near_side_length, 1.)
        << "nearest " << gaps.nearest_side << describe(gaps.near_side);
}

// Read by gpx and gcoder; the same bytes from 1 and 8 threads (on the T, the
// wing over the shelf and the sphere, where branches merge: a third of the
// plate's time under the sanitizers).
TEST_P(SupportOnThePlate, ReachesConsumersAlikeOnOneAndEightThreads) {
    const SlicedSupport& plate = this->plate();
    if (std::filesystem::exists(gcode_consumers::gpx_path))
        gcode_consumers::expect_gpx_accepts(plate.path);
    if (gcode_consumers::gcoder_available()) {
        gcode_consumers::GcoderFigures read;
        std::string printed;
        ASSERT_TRUE(gcode_consumers::gcoder_figures(plate.path, read, printed)) << printed;
        const double filament = gcode_consumers::engine_filament_mm(plate.gcode);
        EXPECT_NEAR(read.filament, filament, 0.005 * filament);
        EXPECT_GE(read.layers, 60);
    }
    const std::vector<PlacedMesh> some = plate_parts({"t_shape", "shelf", "sphere"});
    const SlicedSupport& eight = sliced("some", some, support_of(GetParam()), 8);
    const SlicedSupport& one = sliced("some", some, support_of(GetParam()), 1);
    const std::string a = gcode_consumers::without_stamp(eight.gcode);
    const std::string b = gcode_consumers::without_stamp(one.gcode);
    EXPECT_TRUE(a == b) << "1 and 8 threads differ first at: "
                        << gcode_consumers::first_difference(b, a);
}

INSTANTIATE_FOR_EVERY_STYLE(SupportOnThePlate);

// The refined elephant at half size (30 mm high): a real mesh's overhangs
// (the belly, the head and trunk, the ears) rather than the plate's flat
// undersides, with the stock settings; one slice per style shared by the
// checks, the sanitizers' cost kept to a fraction of a full-size slice.
class SupportOnTheElephant : public testing::TestWithParam<std::string> {
protected:
    // The elephant at `scale` of its full size.
    static const std::optional<PlacedMesh>& mesh(float scale) {
        static std::map<float, std::optional<PlacedMesh>> made;
        const auto found = made.find(scale);
        return found != made.end()
                   ? found->second
                   : made.emplace(scale, support_plate::elephant(scale)).first->second;
    }
    void SetUp() override {
        if (!mesh(0.5f))
            GTEST_SKIP() << "libcgal-demo (the refined elephant) is not installed";
    }
    static const SlicedSupport& elephant(float scale = 0.5f, int threads = 8) {
        return sliced("elephant_" + std::to_string(scale), {*mesh(scale)}, support_of(GetParam()),
                      threads);
    }
};

// The trees' bases without walls hold what stands on them only where their
// sparse lines reach: the outline of a branch over the strip beyond a base's
// last line ran over nothing (at z 10.8 a 10 mm loop). A few millimetres of
// the 15 to 60 m are tolerated.
TEST_P(SupportOnTheElephant, NothingStartsInMidAir) {
    const MidAir air = support_audit::support_in_mid_air(elephant().layers, 0.2);
    ASSERT_GT(air.support_length, 1000.);
    EXPECT_LE(air.mid_air_length, 5.)
        << "of " << air.support_length << " mm:" << describe(air.spots);
}

// The underside of the belly, the head and the trunk beyond the stock 30
// degrees have support lines under them.
TEST_P(SupportOnTheElephant, CoversTheOverhangsBeyondTheThreshold) {
    const SlicedSupport& slice = elephant();
    const Coverage c = support_audit::overhang_coverage(
        slice.layers, slice.overhangs_beyond(30), 0.2, [](double, double, double) { return true; });
    EXPECT_GT(c.overhang_area, 100.);
    EXPECT_GE(c.share(), 0.95) << "of " << c.overhang_area << " mm2:" << describe(c.uncovered);
}

// The stock 0.2 mm gaps over and under the support and its 0.35 mm from the
// body's sides. The trees' slivers of area along the object's clearance,
// folded onto themselves, came back from the toolpaths' inward offset as
// regions 0.4 mm wide: lines right under the body and 0.18 mm beside it.
TEST_P(SupportOnTheElephant, KeepsTheGapsAndTheXyDistance) {
    const Gaps gaps = support_audit::support_gaps(elephant().layers, 0.35);
    EXPECT_GE(gaps.top.min, 0.2 - 1e-3) << describe(gaps.top.spots);
    EXPECT_GE(gaps.bottom.min, 0.2 - 1e-3) << describe(gaps.bottom.spots);
    EXPECT_LE(gaps.near_side_length, 1.)
        << "nearest " << gaps.nearest_side << describe(gaps.near_side);
}

// Read by gpx and gcoder; the same bytes from 1 and 8 threads (on the
// elephant at a quarter of its size: a second slice at half size would
// double the suite's time under the sanitizers).
TEST_P(SupportOnTheElephant, ReachesConsumersAlikeOnOneAndEightThreads) {
    const SlicedSupport& half = elephant();
    if (std::filesystem::exists(gcode_consumers::gpx_path))
        gcode_consumers::expect_gpx_accepts(half.path);
    if (gcode_consumers::gcoder_available()) {
        gcode_consumers::GcoderFigures read;
        std::string printed;
        ASSERT_TRUE(gcode_consumers::gcoder_figures(half.path, read, printed)) << printed;
        const double filament = gcode_consumers::engine_filament_mm(half.gcode);
        EXPECT_NEAR(read.filament, filament, 0.005 * filament);
        EXPECT_GE(read.layers, 140);
    }
    const SlicedSupport& eight = elephant(0.25f, 8);
    const SlicedSupport& one = elephant(0.25f, 1);
    const std::string a = gcode_consumers::without_stamp(eight.gcode);
    const std::string b = gcode_consumers::without_stamp(one.gcode);
    EXPECT_TRUE(a == b) << "1 and 8 threads differ first at: "
                        << gcode_consumers::first_difference(b, a);
}

INSTANTIATE_FOR_EVERY_STYLE(SupportOnTheElephant);

class SupportRaft : public testing::TestWithParam<std::string> {};

// Three raft layers under the T: the first as thick as the print's first
// layer (0.2 mm), then the raft's own (0.3 mm), the top at 0.8 mm and the
// object's first layer from 0.9 mm, the stock 0.1 mm contact distance above
// it; the support beside the object stands on the raft's top, through that
// gap, in every style.
TEST_P(SupportRaft, LeavesTheObjectItsGap) {
    const SlicedSupport& slice =
        sliced("t_raft", plate_parts({"t_shape"}), support_of(GetParam(), {{"raft_layers", "3"}}));
    const std::vector<support_audit::PrintedLayer>& layers = slice.layers.layers;
    const size_t first = slice.layers.first_model_layer;
    ASSERT_GE(first, 3u);
    std::vector<double> raft;
    for (size_t k = 0; k < first && layers[k].z < 0.8 + 1e-3; ++k)
        raft.push_back(layers[k].z);
    ASSERT_EQ(raft.size(), 3u);
    EXPECT_NEAR(raft[0], 0.2, 1e-3);
    EXPECT_NEAR(raft[1], 0.5, 1e-3);
    EXPECT_NEAR(raft[2], 0.8, 1e-3);
    EXPECT_NEAR(layers[0].support.strokes().front().height, 0.2, 1e-3);
    const Stroke& object_line = layers[first].model.strokes().front();
    EXPECT_NEAR(layers[first].z - object_line.height, 0.9, 1e-3);
    // The first support over the raft reaches down to the raft's top.
    for (size_t k = 3; k < layers.size(); ++k)
        if (!layers[k].support.empty()) {
            for (const Stroke& s : layers[k].support.strokes())
                EXPECT_NEAR(layers[k].z - s.height, 0.8, 1e-3) << "at z " << layers[k].z;
            break;
        }
    // The wings still have support under them.
    EXPECT_GE(coverage_of(slice, t_wings).share(), 0.995);
}

INSTANTIATE_FOR_EVERY_STYLE(SupportRaft);

struct GapCase {
    double top, bottom;
};

class SupportGaps : public testing::TestWithParam<std::string> {};

// Under the wing over the shelf, the support's top stands exactly the top z
// distance under the wing (where the object's 0.2 mm layers would round 0.1
// and 0.3 up to a whole layer) and its feet the bottom z distance over the
// shelf (0, 0.4 or 0.6 mm), in every style.
TEST_P(SupportGaps, StandAsAskedUnderTheWingAndOverTheShelf) {
    const Part wing_inside{"wing", StockPlate::t_x + 2, StockPlate::t_x + 23,
                           StockPlate::shelf_y + 2, StockPlate::shelf_y + 8};
    for (const GapCase gap : {GapCase{0.1, 0.4}, GapCase{0.3, 0}, GapCase{0.2, 0.6}}) {
        std::ostringstream top, bottom;
        top << gap.top;
        bottom << gap.bottom;
        const SlicedSupport& slice =
            sliced("shelf", plate_parts({"shelf"}),
                   support_of(GetParam(), {{"support_top_z_distance", top.str()},
                                           {"support_bottom_z_distance", bottom.str()}}));
        const std::string name = "top " + top.str() + ", bottom " + bottom.str();
        const Coverage c = coverage_of(slice, wing_inside, 30, gap.top);
        EXPECT_GE(c.share(), 0.995) << name << describe(c.uncovered);
        EXPECT_NEAR(c.min_gap, gap.top, 0.01) << name;
        EXPECT_NEAR(c.max_gap, gap.top, 0.01) << name;
        const Gaps gaps = support_audit::support_gaps(slice.layers, 0.35);
        EXPECT_GE(gaps.top.min, gap.top - 0.01) << name << describe(gaps.top.spots);
        EXPECT_NEAR(gaps.bottom.min, gap.bottom, 0.01) << name << describe(gaps.bottom.spots);
    }
}

INSTANTIATE_FOR_EVERY_STYLE(SupportGaps);

class SupportThresholds : public testing::TestWithParam<std::string> {};

// The slopes as steep as the threshold angle or flatter have support under
// them at thresholds 20, 45, 60 and 75 degrees (a slope at the threshold
// looked at a little steeper, where its steps stand out: 55 degrees for the
// 45 degree ramp, 75 for the 60 degree one). At 20 the stock removal of
// small overhangs once took the 15 degree ramp's support away in the tree
// styles, at 45 and 60 the trees and snug skipped the 45 degree ramp, at 75
// organic tips found no room beside the 60 degree ramp's narrow steps (sliced
// alone: at 75 nearly every layer of the ramps hangs over). The three
// interface layers lie under them too: at 20 the organic roofs of the 15
// degree ramp's steps, a fifth of a millimetre wide, once printed no line.
// The grid style gives a step narrower than 0.6 wall widths (the 45 and 60
// degree ramps) no contact of its own, and so no interface: its base lines
// stand under it, 2.9 mm apart, and hold every place within half that.
TEST_P(SupportThresholds, SupportEverySlopeAsSteepAsTheThreshold) {
    const std::vector<PlacedMesh> ramps = plate_parts({"ramp"});
    const std::vector<PlacedMesh> steepest{ramps.back()};
    struct Ramp {
        size_t index;
        double audited_at;
    };
    struct Case {
        int threshold;
        const std::vector<PlacedMesh>& meshes;
        std::vector<Ramp> ramps;
    };
    const Case cases[]{{20, ramps, {{0, 20}}},
                       {45, ramps, {{0, 45}, {1, 45}, {2, 55}}},
                       {60, ramps, {{0, 60}, {1, 60}, {2, 60}, {3, 75}}},
                       {75, steepest, {{3, 75}}}};
    for (const auto& [threshold, meshes, audited] : cases) {
        const SlicedSupport& slice = sliced(
            meshes.size() == 1 ? "steepest_ramp" : "ramps", meshes,
            support_of(GetParam(), {{"support_threshold_angle", std::to_string(threshold)}}));
        for (const auto& [index, audited_at] : audited) {
            const std::string name =
                std::to_string(int(StockPlate::ramp_degrees[index])) + " degrees";
            const bool on_base_lines = GetParam() == "grid" && StockPlate::ramp_degrees[index] > 40;
            const Coverage c = coverage_of(slice, ramp_part(index, name.c_str()), audited_at, 0.2,
                                           on_base_lines ? 1.5 : 1.0);
            EXPECT_GT(c.overhang_area, 5.) << name << " at " << threshold;
            EXPECT_GE(c.share(), 0.95) << name << " at " << threshold << " of " << c.overhang_area
                                       << " mm2:" << describe(c.uncovered);
            if (!on_base_lines) {
                EXPECT_LE(c.thin_interface_area, 0.02 * c.covered_area)
                    << name << " at " << threshold << " of " << c.covered_area
                    << " mm2 (place: interface layers):" << describe(c.thin_interface);
            }
        }
    }
}

INSTANTIATE_FOR_EVERY_STYLE(SupportThresholds);

class SupportOnTheBuildPlateOnly : public testing::TestWithParam<std::string> {};

// With support on the build plate only, no support line stands over the
// object (the shelf under its wing), the branches beside it lean over none
// of it, and all keep the xy distance.
TEST_P(SupportOnTheBuildPlateOnly, StandsOverNoPartOfTheObject) {
    const SlicedSupport& slice =
        sliced("shelf_t", plate_parts({"shelf", "t_shape"}),
               support_of(GetParam(), {{"support_on_build_plate_only", "1"}}));
    const Gaps gaps = support_audit::support_gaps(slice.layers, 0.35, 2., 100.);
    EXPECT_EQ(gaps.bottom.length, 0.) << describe(gaps.bottom.spots);
    EXPECT_LE(gaps.near_side_length, 1.) << describe(gaps.near_side);
    EXPECT_GE(coverage_of(slice, t_wings).share(), 0.995);
}

INSTANTIATE_FOR_EVERY_STYLE(SupportOnTheBuildPlateOnly);

} // namespace
} // namespace Plyvex
