/*
 * Tests a layer and its region layers from slices to walls, fill areas and simplified paths, on a
 * hand-built stack of three layers. A fixture links the layers, sets base settings and installs a
 * fake wall generator, which notes each request in a global list and then lays outline walls. The
 * tests give region layers their slices, run build_perimeters or a single step, and check both the
 * noted requests and what ended up in the region layers. The list and the generator hook are
 * global, so the fixture resets them around each test.
 */
#include "engine/print/Layer.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/print/PerimeterGeneratorInput.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/print/tests/OutlineWallGenerator.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

using testing_support::mm;

using test::square_at;

// The result is in squared scaled units; 1 mm^2 is mm * mm of them. Holes are already subtracted.
double area_of(const ExPolygons& regions) {
    double a = 0;
    for (const ExPolygon& r : regions)
        a += r.net_area();
    return a;
}

// What the fake wall generator was asked.
struct WallCall {
    double slices_area;
    size_t slice_count;
    bool has_upper, has_lower;
    int32_t layer_id;
    float inner_wall_width;
    bool spiral;
    WallGeneratorRoad road;
};
// Global because the generator is a free function without access to the fixture. Entries are in
// call order, which the tests use as their index.
std::vector<WallCall> wall_calls;

// Records the call and walls the outline of every slice.
void fake_wall_generator(const PerimeterGeneratorInput& in, WallGeneratorRoad road) {
    // Values are copied out rather than pointers kept, so they can be checked after
    // build_perimeters has returned, whatever became of the input.
    wall_calls.push_back({area_of(in.slices->to_expolygons()), in.slices->surfaces.size(),
                          in.upper_layer_islands != nullptr, in.lower_layer_islands != nullptr,
                          in.layer_id, in.inner_wall_flow.width(), in.spiral_layer, road});
    // The real output of the call comes from here; without it the walls and fill areas that the
    // tests measure would stay empty.
    test::outline_wall_generator(in, road);
}

// One object with a stack of three layers of 0.2 mm and region settings to vary.
struct LayerFixture : ::testing::Test {
    Print print;
    PrintObject* object = new PrintObject(&print);
    std::vector<std::unique_ptr<PrintRegion>> regions;

    LayerFixture() {
        print.objects().push_back(object);
        print.config().nozzle_diameter.values = {0.4};
        print.config().resolution.value = 0.01;
        print.config().spiral_mode.value = false;
        print.config().enable_arc_fitting.value = false;
        print.config().initial_layer_line_width = ConfigOptionFloatOrPercent(0, false);
        object->config().line_width = ConfigOptionFloatOrPercent(0.42, false);
        // Asks for variable-width walls; the spiral test shows where a layer gets fixed width in
        // spite of this.
        object->config().wall_generator.value = pgtArachne;
        object->config().thick_bridges.value = false;
        for (size_t i = 0; i < 3; ++i) {
            // Layer i ends at 0.2 * (i + 1) and is cut in its middle: layer 2 ends at 0.6 mm and
            // is cut at 0.5 mm.
            auto* layer = new Layer(i, object, 0.2, 0.2 * double(i + 1), 0.2 * double(i) + 0.1);
            if (i > 0) {
                layer->lower_layer = object->layers().back();
                object->layers().back()->upper_layer = layer;
            }
            object->layers().push_back(layer);
        }
        // Calls noted by an earlier test would otherwise shift the indices.
        wall_calls.clear();
        set_wall_generator(fake_wall_generator);
    }
    // Takes the fake generator out again, so that it does not stay installed for tests outside
    // this fixture.
    ~LayerFixture() override { set_wall_generator(nullptr); }

    static PrintRegionConfig base_config() {
        PrintRegionConfig c;
        c.wall_filament.value = 1;
        c.sparse_infill_filament.value = 1;
        c.solid_infill_filament.value = 1;
        c.wall_loops.value = 2;
        c.top_shell_layers.value = 3;
        c.bottom_shell_layers.value = 3;
        c.bottom_shell_thickness.value = 0;
        c.sparse_infill_density.value = 15;
        c.bridge_flow.value = 1;
        // The false flag marks each width as an absolute 0.45 mm; with true the number is a
        // percentage.
        for (ConfigOptionFloatOrPercent* w :
             {&c.outer_wall_line_width, &c.inner_wall_line_width, &c.sparse_infill_line_width,
              &c.internal_solid_infill_line_width, &c.top_surface_line_width})
            *w = ConfigOptionFloatOrPercent(0.45, false);
        return c;
    }
    // The fixture owns the region, so the pointer stays usable for the whole test, also after
    // later calls.
    const PrintRegion* region(const PrintRegionConfig& config) {
        regions.push_back(std::make_unique<PrintRegion>(config, 0));
        return regions.back().get();
    }
    Layer& layer(size_t i) { return *object->layers()[i]; }
};

TEST_F(LayerFixture, RegionsWithEqualWallSettingsAreWalledTogether) {
    struct Case {
        const char* name;
        void (*vary)(PrintRegionConfig&);
        size_t calls;
    };
    const Case cases[] = {
        {"density only: one group",
         [](PrintRegionConfig& c) { c.sparse_infill_density.value = 40; }, 1},
        {"mm against % of the same width: apart",
         [](PrintRegionConfig& c) {
             // 112.5 % of the 0.4 mm nozzle is 0.45 mm, the very width of the first region. The
             // regions are still walled apart, so grouping goes by the setting as written and not
             // by the width it works out to.
             c.inner_wall_line_width = ConfigOptionFloatOrPercent(112.5, true); // 0.45 mm
         },
         2},
        {"another wall count: apart", [](PrintRegionConfig& c) { c.wall_loops.value = 3; }, 2},
    };
    for (const Case& c : cases) {
        wall_calls.clear();
        Layer& l = layer(1);
        // The layer holds plain pointers, so the region layers of the previous case are deleted
        // before the list is cleared. Otherwise its slices would take part in this case too.
        for (RegionLayer* r : l.layer_regions)
            delete r;
        l.layer_regions.clear();
        PrintRegionConfig second = base_config();
        c.vary(second);
        RegionLayer* a = l.add_region(region(base_config()));
        RegionLayer* b = l.add_region(region(second));
        // Two touching 10 mm squares.
        surfaces_append(a->slices.surfaces, {square_at(0, 0, 10 * mm)}, SurfaceType::Internal);
        surfaces_append(b->slices.surfaces, {square_at(10 * mm, 0, 10 * mm)},
                        SurfaceType::Internal);
        // Stands for walls left by an earlier run; build_perimeters has to drop them, or the
        // entity counts below would be one too high.
        a->perimeters.entities.push_back(new ExtrusionPath(ExtrusionRole::InnerWall));
        b->perimeters.entities.push_back(new ExtrusionPath(ExtrusionRole::InnerWall));

        testing_support::start_log_capture();
        l.build_perimeters();
        const std::string said = testing_support::take_log_capture();

        // Stops the test on a wrong count, as wall_calls[0] is read next.
        ASSERT_EQ(wall_calls.size(), c.calls) << c.name;
        if (c.calls == 1) {
            // The merged slices (one area, grown by 10 units) walled by the denser region.
            EXPECT_EQ(wall_calls[0].slice_count, 1u) << c.name;
            // Growing the 20 x 10 mm rectangle by 10 units adds 60 mm * 0.00001 mm = 0.0006 mm^2,
            // which the tolerance of 0.001 mm^2 covers.
            EXPECT_NEAR(wall_calls[0].slices_area, 200. * mm * mm, 1e-3 * mm * mm) << c.name;
            // The walls of the earlier run went from both members.
            EXPECT_TRUE(a->perimeters.entities.empty()) << c.name;
            // The walls of the whole group go to the second region, whose density is 40 against
            // 15; the other member keeps none.
            EXPECT_EQ(b->perimeters.entities.size(), 1u) << c.name;
            // Each member gets its own share of the infill area.
            // (The merged 20 x 10 mm area shrunk by 0.1 and 0.2 mm, halved.)
            EXPECT_NEAR(area_of(a->fill_expolygons), 9.9 * 9.8 * mm * mm, 1e-3 * mm * mm) << c.name;
            // The shrunk area is 19.8 x 9.8 mm, and the seam at x = 10 splits it into two parts of
            // 9.9 x 9.8 = 97.02 mm^2. A member that received the whole area would fill its
            // neighbour's half as well.
            EXPECT_NEAR(area_of(b->fill_expolygons), 9.9 * 9.8 * mm * mm, 1e-3 * mm * mm) << c.name;
            // The same split for the area without overlap: 19.6 x 9.6 mm gives 9.8 x 9.6 = 94.08
            // mm^2 for each member.
            EXPECT_NEAR(area_of(b->fill_no_overlap_expolygons), 9.8 * 9.6 * mm * mm, 1e-3 * mm * mm)
                << c.name;
            ASSERT_EQ(a->fill_surfaces.surfaces.size(), 1u) << c.name;
            EXPECT_EQ(a->fill_surfaces.surfaces[0].surface_type, SurfaceType::Internal);
            // A group logs one region line, under the index of its first member, even though the
            // second region supplied the walls.
            EXPECT_EQ(said, "Generating perimeters for layer 1\n"
                            "Generating perimeters for layer 1, region 0\n"
                            "Generating perimeters for layer 1 - Done\n");
        } else {
            EXPECT_EQ(wall_calls[0].slice_count, 1u) << c.name;
            // A region on its own passes its slices on without the small growth, hence the
            // tolerance of a single square unit.
            EXPECT_NEAR(wall_calls[0].slices_area, 100. * mm * mm, 1) << c.name;
            EXPECT_EQ(a->perimeters.entities.size(), 1u) << c.name;
            EXPECT_EQ(b->perimeters.entities.size(), 1u) << c.name;
            // The fill area and the fill surfaces made from it must describe the same shapes.
            EXPECT_EQ(a->fill_expolygons, a->fill_surfaces.to_expolygons()) << c.name;
            EXPECT_NE(said.find("Generating perimeters for layer 1, region 1"), std::string::npos)
                << c.name;
        }
    }
}

TEST_F(LayerFixture, WallGeneratorInputPerLayer) {
    // Spiral vase from the third layer on (bottom shells 2, reached at 0.4 mm).
    print.config().spiral_mode.value = true;
    PrintRegionConfig config = base_config();
    // Layers 0 and 1 are the two bottom shells and end at 0.4 mm, which satisfies both limits, so
    // layer 2 is the first spiral one.
    config.bottom_shell_layers.value = 2;
    config.bottom_shell_thickness.value = 0.4;
    const PrintRegion* r = region(config);
    print.config().initial_layer_line_width = ConfigOptionFloatOrPercent(0.5, false);
    // Each layer is walled before the next one gets its region. Layer 0 still reports an upper
    // neighbour, so the pointer depends on the link between the layers and not on whether that
    // neighbour has slices yet.
    for (size_t i = 0; i < 3; ++i) {
        RegionLayer* rl = layer(i).add_region(r);
        surfaces_append(rl->slices.surfaces, {square_at(0, 0, 5 * mm)}, SurfaceType::Internal);
        testing_support::start_log_capture();
        layer(i).build_perimeters();
        testing_support::take_log_capture();
    }
    ASSERT_EQ(wall_calls.size(), 3u);
    // The ends of the stack have no neighbour on one side: layer 2 none above, layer 0 none below.
    const bool upper[] = {true, true, false}, lower[] = {false, true, true};
    const float width[] = {0.5f, 0.45f, 0.45f}; // first-layer width on layer 0 only
    const bool spiral[] = {false, false, true};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(wall_calls[i].layer_id, int32_t(i));
        EXPECT_EQ(wall_calls[i].has_upper, upper[i]) << i;
        EXPECT_EQ(wall_calls[i].has_lower, lower[i]) << i;
        EXPECT_FLOAT_EQ(wall_calls[i].inner_wall_width, width[i]) << i;
        EXPECT_EQ(wall_calls[i].spiral, spiral[i]) << i;
        // Spiral layers take the fixed-width road although the object is set to Arachne; the other
        // two follow the setting.
        EXPECT_EQ(wall_calls[i].road,
                  spiral[i] ? WallGeneratorRoad::FixedWidth : WallGeneratorRoad::VariableWidth)
            << i;
    }

    // Without a wall generator walls cannot be made: a clear error, not empty walls.
    set_wall_generator(nullptr);
    testing_support::start_log_capture();
    // Layer 1 has slices from the loop above, so a generator is needed. The capture around the
    // call holds the log lines written before the throw.
    EXPECT_THROW(layer(1).build_perimeters(), RuntimeError);
    testing_support::take_log_capture();
}

TEST_F(LayerFixture, EmptySlicesOnlyClearTheExtrusions) {
    // The region layer gets no slices at all, only leftovers from an earlier run in both its walls
    // and its fills.
    RegionLayer* rl = layer(2).add_region(region(base_config()));
    rl->perimeters.entities.push_back(new ExtrusionPath(ExtrusionRole::InnerWall));
    rl->fills.entities.push_back(new ExtrusionPath(ExtrusionRole::SparseInfill));
    EXPECT_TRUE(layer(2).has_extrusions());
    testing_support::start_log_capture();
    layer(2).build_perimeters();
    // The layer is announced and closed, but no region line appears in between, since there was
    // nothing to wall.
    EXPECT_EQ(testing_support::take_log_capture(),
              "Generating perimeters for layer 2\nGenerating perimeters for layer 2 - Done\n");
    EXPECT_TRUE(wall_calls.empty());
    // Both leftovers must be gone: a remaining wall or fill would still make the layer count as
    // having extrusions.
    EXPECT_FALSE(layer(2).has_extrusions());
    EXPECT_TRUE(layer(2).has_no_slices());
}

TEST_F(LayerFixture, IslandsUnionAndRawSlices) {
    Layer& l = layer(0);
    PrintRegionConfig nothing = base_config();
    // No walls, no shells and no infill together make a region that prints nothing; one of them
    // above zero would be enough to count it in.
    nothing.wall_loops.value = 0;
    nothing.top_shell_layers.value = 0;
    nothing.bottom_shell_layers.value = 0;
    nothing.sparse_infill_density.value = 0;
    RegionLayer* a = l.add_region(region(base_config()));
    RegionLayer* b = l.add_region(region(base_config()));
    RegionLayer* c = l.add_region(region(nothing));
    // The slices start as Top so that the end of the test can tell a restored type from a kept
    // one.
    surfaces_append(a->slices.surfaces, {square_at(0, 0, 10 * mm), square_at(50 * mm, 0, 2 * mm)},
                    SurfaceType::Top);
    surfaces_append(b->slices.surfaces, {square_at(10 * mm, 0, 10 * mm)}, SurfaceType::Internal);
    surfaces_append(c->slices.surfaces, {square_at(100 * mm, 0, 10 * mm)}, SurfaceType::Internal);
    EXPECT_FALSE(l.has_no_slices());

    // Touching regions merge exactly with a zero offset; a region printing nothing is left out.
    const ExPolygons merged = l.union_of_region_slices(0);
    // Regions a and b meet at x = 10 and become one 20 x 10 mm piece; the 2 mm square of a stays
    // apart. That makes 200 + 4 = 204 mm^2, with the 100 mm^2 of region c left out.
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_NEAR(area_of(merged), 204. * mm * mm, 1e-6 * mm * mm);
    // Another offset is used as it is.
    EXPECT_GT(area_of(l.union_of_region_slices(float(mm))), area_of(merged) + 40. * mm * mm);

    // Islands of several regions: merged, then ordered by chaining.
    l.build_islands();
    // Unlike the union above, the islands include the region that prints nothing, hence a third
    // piece and 204 + 100 = 304 mm^2.
    ASSERT_EQ(l.sliced_polygons.size(), 3u);
    EXPECT_NEAR(area_of(l.sliced_polygons), 304. * mm * mm, 1. * mm * mm);

    // The right edge at 52 mm comes from the small square of a at x = 50. Region c, at 100 mm, is
    // not in the list and must not widen the box.
    EXPECT_EQ(region_layers_bounding_box({a, b}),
              BoundingBox(Point(0, 0), Point(52 * mm, 10 * mm)));
    // No region layers give an undefined box rather than one at the origin, so callers have to
    // check defined.
    EXPECT_FALSE(region_layers_bounding_box({}).defined);

    l.keep_raw_region_slices();
    EXPECT_EQ(a->raw_slices, a->slices.to_expolygons());
    // Emptied by hand, so that whatever is found afterwards must come from the raw slices.
    a->slices.surfaces.clear();
    l.restore_raw_region_slices();
    // The raw slices are bare polygons without a type. Both squares return, but as Internal, and
    // the former Top is lost.
    ASSERT_EQ(a->slices.surfaces.size(), 2u);
    for (const Surface& s : a->slices.surfaces)
        EXPECT_EQ(s.surface_type, SurfaceType::Internal);
}

TEST_F(LayerFixture, FillSurfaceTypesAndClipping) {
    struct Case {
        const char* name;
        bool spiral;
        int top, bottom;
        double density;
        std::vector<SurfaceType> after; // of Top, Bottom, BottomBridge, Internal
    };
    using enum SurfaceType;
    // Read each row as what becomes of Top, Bottom, BottomBridge and Internal in that order.
    // Without top shells a Top turns Internal first, and at density 100 each Internal then turns
    // InternalSolid, so such a top ends solid after all. In spiral mode neither step happens: Top
    // and Internal both stay, even with no top shells and full density.
    const Case cases[] = {
        {"shells and sparse infill keep their types",
         false,
         3,
         3,
         15,
         {Top, Bottom, BottomBridge, Internal}},
        {"no top shells: tops sparse", false, 0, 3, 15, {Internal, Bottom, BottomBridge, Internal}},
        {"no top shells, full density: tops solid again",
         false,
         0,
         3,
         100,
         {InternalSolid, Bottom, BottomBridge, InternalSolid}},
        {"spiral vase keeps tops", true, 0, 3, 100, {Top, Bottom, BottomBridge, Internal}},
        {"no bottom shells", false, 3, 0, 15, {Top, Internal, Internal, Internal}},
    };
    for (const Case& c : cases) {
        PrintRegionConfig config = base_config();
        config.top_shell_layers.value = c.top;
        config.bottom_shell_layers.value = c.bottom;
        config.sparse_infill_density.value = c.density;
        print.config().spiral_mode.value = c.spiral;
        // Each case adds a further region layer to layer 1. Only the new one is adjusted and
        // checked, so the earlier ones do not matter.
        RegionLayer* rl = layer(1).add_region(region(config));
        // All four surfaces share one square, since only the type decides here and the order must
        // be kept for the comparison by index.
        for (SurfaceType t : {Top, Bottom, BottomBridge, Internal})
            rl->fill_surfaces.surfaces.emplace_back(t, square_at(0, 0, mm));
        rl->adjust_fill_surface_types();
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(rl->fill_surfaces.surfaces[i].surface_type, c.after[i]) << c.name << i;
    }

    // Clipping by type: groups in type order, slice order inside a type,
    // and a slice of no known type is left out.
    RegionLayer* rl = layer(0).add_region(region(base_config()));
    rl->slices.surfaces.emplace_back(Internal, square_at(0, 0, 10 * mm));
    rl->slices.surfaces.emplace_back(Top, square_at(20 * mm, 0, 10 * mm));
    // A value outside the named types, placed well inside the clip area used below, so that only
    // its type can be the reason for leaving it out.
    rl->slices.surfaces.emplace_back(SurfaceType(9), square_at(40 * mm, 0, 10 * mm));
    rl->slices.surfaces.emplace_back(Internal, square_at(60 * mm, 0, 10 * mm));
    // The fill area is still empty at this point, so clipping must return nothing and not the
    // unclipped slices.
    rl->fill_surfaces.surfaces = rl->slices_clipped_by_type();
    EXPECT_TRUE(rl->fill_surfaces.surfaces.empty());
    // The clip area spans x = 5 to 65 mm. It keeps 5 mm of the first square, all of the Top one
    // and 5 mm of the last: 50 + 100 + 50 = 200 mm^2.
    rl->fill_expolygons = {square_at(5 * mm, 0, 60 * mm)};
    rl->fill_surfaces.surfaces = rl->slices_clipped_by_type();
    std::vector<SurfaceType> types;
    for (const Surface& s : rl->fill_surfaces.surfaces)
        types.push_back(s.surface_type);
    // Top comes first although an Internal slice was added before it.
    EXPECT_EQ(types, (std::vector<SurfaceType>{Top, Internal, Internal}));
    EXPECT_NEAR(area_of(rl->fill_surfaces.to_expolygons()), 200. * mm * mm, 1);
}

TEST_F(LayerFixture, Flows) {
    // Filament numbers start at 1, so wall filament 2 takes the 0.6 mm nozzle.
    print.config().nozzle_diameter.values = {0.4, 0.6};
    PrintRegionConfig config = base_config();
    config.bridge_flow.value = 0.81;
    config.wall_filament.value = 2;
    config.solid_infill_filament.value = 7; // names no nozzle: the first one
    RegionLayer* rl = layer(1).add_region(region(config));
    EXPECT_EQ(rl->layer(), &layer(1));
    EXPECT_EQ(&rl->region(), regions.back().get());

    // A thick bridge is a round thread whose cross-section is scaled by bridge_flow, so its
    // diameter scales with the root: sqrt(0.81) * 0.6 = 0.9 * 0.6 = 0.54 mm. Width and height are
    // both that diameter, and the spacing adds a gap of 0.05 mm.
    const Flow thick = rl->flow_for_bridge(FlowRole::InnerWall, true);
    EXPECT_TRUE(thick.bridge());
    EXPECT_FLOAT_EQ(thick.width(), 0.9f * 0.6f);
    EXPECT_FLOAT_EQ(thick.height(), 0.9f * 0.6f);
    EXPECT_FLOAT_EQ(thick.spacing(), 0.54f + 0.05f);
    // The top surface uses the solid infill filament, whose number 7 falls back to the first
    // nozzle, 0.4 mm.
    EXPECT_FLOAT_EQ(rl->flow_for_bridge(FlowRole::TopSurface, true).nozzle_diameter(), 0.4f);

    const Flow normal = rl->flow(FlowRole::InnerWall);
    EXPECT_FLOAT_EQ(normal.height(), 0.2f);
    const Flow thin = rl->flow_for_bridge(FlowRole::InnerWall, false);
    // A thin bridge keeps the normal line and scales its volume directly, by 0.81 and not by the
    // root 0.9.
    EXPECT_NEAR(thin.mm3_per_mm(), normal.mm3_per_mm() * 0.81, 1e-6);

    // The spacing is turned into scaled units and cut to a whole number before squaring. The
    // comparison below is exact, so the steps and their order have to match the code under test.
    const auto s =
        double(int32_t(double(rl->flow(FlowRole::InternalSolidInfill).spacing()) / 1e-6));
    EXPECT_EQ(rl->small_area_threshold(), s * s);
    // A height passed in replaces the layer height of 0.2 mm.
    EXPECT_EQ(rl->flow(FlowRole::InnerWall, 0.3).height(), 0.3f);
}

// An entity of no kind the simplifiers know.
struct StrangeEntity : ExtrusionEntity {
    // The overrides make the type concrete and return neutral values. What matters is that it is
    // none of path, multi-path, loop or collection.
    ExtrusionRole role() const override { return ExtrusionRole::Custom; }
    ExtrusionEntity* clone() const override { return new StrangeEntity(*this); }
    ExtrusionEntity* clone_move() override { return new StrangeEntity(*this); }
    void reverse() override {}
    Point first_point() const override { return {}; }
    Point last_point() const override { return {}; }
    void covered_area_by_width(Polygons&, float) const override {}
    void covered_area_by_spacing(Polygons&, float) const override {}
    double min_mm3_per_mm() const override { return 0; }
    Polyline as_polyline() const override { return {}; }
    void collect_polylines(Polylines&) const override {}
    void collect_points(Points&) const override {}
    double length() const override { return 0; }
    double total_volume() const override { return 0; }
};

TEST_F(LayerFixture, Simplification) {
    // A zigzag whose teeth are 0.02 mm high: gone at 0.05 mm tolerance, kept at 0.01 mm.
    auto zigzag = [](ExtrusionRole role) {
        // Eleven points from x = 0 to 10 mm, with every odd one raised. Both ends lie at y = 0, so
        // once the teeth fall within the tolerance only the two end points remain.
        ExtrusionPath p(role);
        for (int32_t i = 0; i <= 10; ++i)
            p.polyline.points.emplace_back(i * mm, (i % 2) * 20000);
        return p;
    };
    struct Case {
        const char* name;
        bool arcs;
        double resolution;
        int calib_mode;
        ExtrusionRole role;
        // -1: fewer than the 11 points given.
        int single_points, chain_points;
    };
    // The third case sets the two tolerances apart: the single path follows the arc tolerance of
    // 0.01 mm and keeps its 11 points, while the chain follows the resolution of 0.05 mm and drops
    // to 2. In the last case the resolution of 0.01 mm alone would keep the teeth, so fewer points
    // mean that the wider 0.04 mm was used.
    const Case cases[] = {
        {"fine resolution keeps the teeth", false, 0.01, 0, ExtrusionRole::InnerWall, 11, 11},
        {"coarse resolution drops them", false, 0.05, 0, ExtrusionRole::InnerWall, 2, 2},
        {"arc tolerance in calibration mode 14, single paths only", false, 0.05, 14,
         ExtrusionRole::InnerWall, 11, 2},
        {"sparse infill is arc fitted at 0.04 mm", true, 0.01, 0, ExtrusionRole::SparseInfill, -1,
         -1},
    };
    for (const Case& c : cases) {
        PrintRegionConfig config = base_config();
        config.arc_tolerance.value = 10; // 0.01 mm
        print.config().enable_arc_fitting.value = c.arcs;
        print.config().resolution.value = c.resolution;
        Calib_Params calib;
        calib.mode = CalibMode(c.calib_mode);
        // Set in every case, also with mode 0, so that mode 14 does not carry over into the next
        // one.
        print.set_calib_params(calib);
        RegionLayer* rl = layer(1).add_region(region(config));
        ExtrusionEntityCollection outer, inner;
        inner.entities.push_back(new ExtrusionPath(zigzag(c.role)));
        auto* chain = new ExtrusionMultiPath();
        chain->paths.push_back(zigzag(c.role));
        inner.entities.push_back(chain);
        // Puts the paths one level down, so the simplifier has to descend into nested collections
        // to reach them.
        outer.append_moved(inner);
        rl->simplify_entity_collection(outer);
        const auto& members = static_cast<ExtrusionEntityCollection*>(outer.entities[0])->entities;
        // A negative expectation accepts any result below the 11 points given, because the exact
        // count after arc fitting is not fixed here.
        auto matches = [](size_t got, int expected) {
            return expected < 0 ? got < 11 : got == size_t(expected);
        };
        const size_t single = static_cast<ExtrusionPath*>(members[0])->polyline.points.size();
        const size_t chained =
            static_cast<ExtrusionMultiPath*>(members[1])->paths[0].polyline.points.size();
        EXPECT_TRUE(matches(single, c.single_points)) << c.name << ": " << single;
        EXPECT_TRUE(matches(chained, c.chain_points)) << c.name << ": " << chained;
    }

    RegionLayer* rl = layer(1).add_region(region(base_config()));
    ExtrusionEntityCollection empty;
    // An empty collection is valid input and must not be taken for an unknown entity.
    EXPECT_NO_THROW(rl->simplify_entity_collection(empty));
    // An unknown entity fails; the paths before it stay simplified.
    print.config().resolution.value = 0.05;
    ExtrusionEntityCollection bad;
    bad.entities.push_back(new ExtrusionPath(zigzag(ExtrusionRole::InnerWall)));
    // Placed after a valid path, so the test can see what was done before the failure. Arc fitting
    // is still on from the last case.
    bad.entities.push_back(new StrangeEntity());
    // Caught by hand rather than with EXPECT_THROW, because the message is compared too.
    try {
        rl->simplify_entity_collection(bad);
        FAIL() << "no exception";
    } catch (const InvalidArgument& e) {
        EXPECT_STREQ(e.what(), "Invalid extrusion entity supplied to simplify_entity_collection()");
    }
    // Paths are changed in place and not rolled back: the first one is down to its 2 end points
    // although the call threw.
    EXPECT_EQ(static_cast<ExtrusionPath*>(bad.entities[0])->polyline.points.size(), 2u);

    // Support paths: the print's resolution, or arcs at 0.1 mm.
    print.config().enable_arc_fitting.value = false;
    print.config().resolution.value = 0.05;
    SupportLayer* support = object->add_support_layer(0, 0, 0.2, 0.2);
    // A support layer is not cut from the model, and -1 marks that it has no slicing height.
    EXPECT_EQ(support->slice_z, -1);
    ExtrusionEntityCollection fills;
    // Here the zigzag sits inside a loop, an entity kind that the cases above did not cover.
    fills.entities.push_back(new ExtrusionLoop({zigzag(ExtrusionRole::Support)}, 0));
    simplify_support_entity_collection(*support, fills);
    EXPECT_EQ(static_cast<ExtrusionLoop*>(fills.entities[0])->paths[0].polyline.points.size(), 2u);
    // The simplified collection is a local one; the support layer counts as having extrusions only
    // once something is moved into its support_fills.
    EXPECT_FALSE(support->has_extrusions());
    support->support_fills.append_moved(*fills.entities[0]);
    EXPECT_TRUE(support->has_extrusions());

    // Sharp tails are kept on the object's ordinary layers, yet they belong to the support data:
    // deleting the support layers has to clear both lists, or the next support run would start
    // from old tails.
    layer(0).sharp_tails = {square_at(0, 0, mm)};
    layer(0).sharp_tail_heights = {0.2};
    object->delete_support_layers();
    EXPECT_TRUE(object->support_layers().empty());
    EXPECT_TRUE(layer(0).sharp_tails.empty());
    EXPECT_TRUE(layer(0).sharp_tail_heights.empty());
}

} // namespace
} // namespace Plyvex
