#include "engine/print/Brim.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/model/FilamentTable.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/RecordedPrintValues.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/AutoBrimWidth.hpp"
#include "engine/print/BrimAreas.hpp"
#include "engine/print/FirstLayerBounds.hpp"
#include "engine/print/FirstLayerFootprint.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/print/tests/ObjectStackFixture.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

constexpr int32_t brim_mm = test::mm;

Polygon brim_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}
// A square with a centred square hole (clockwise).
ExPolygon brim_frame(int32_t x0, int32_t y0, int32_t side, int32_t hole) {
    ExPolygon frame = test::square_at(x0, y0, side);
    const int32_t h0x = x0 + (side - hole) / 2, h0y = y0 + (side - hole) / 2;
    Polygon h = brim_rect(h0x, h0y, h0x + hole, h0y + hole);
    std::reverse(h.points.begin(), h.points.end());
    frame.holes.push_back(h);
    return frame;
}
// A print on a 250 mm bed whose objects are model objects of one part, with
// their first layer (and first support layer) set directly.
struct BrimPrint : ::testing::Test {
    Model model;
    Print print;

    BrimPrint() {
        PrintConfig& c = print.config();
        c.nozzle_diameter.values = {0.4};
        c.filament_diameter.values = {1.75};
        c.initial_layer_line_width = ConfigOptionFloatOrPercent(0.5, false);
        c.initial_layer_print_height.value = 0.2;
        DynamicPrintConfig bed;
        bed.set_from_text("printable_area", "0x0,250x0,250x250,0x250");
        record_max_print_speed(bed, c);
        set_filament("PLA");
    }
    static void set_filament(const std::string& type) {
        DynamicPrintConfig filament;
        filament.set_from_text("filament_type", type);
        collect_filament_temperatures(filament, 1);
    }
    int32_t spacing() const {
        return int32_t(std::trunc(double(first_layer_flow(print).spacing()) / 1e-6));
    }
    // Q: the width rounded down to an even number of spacings, in units.
    int32_t even_width(double mm) const {
        const double s = spacing() * 1e-6;
        return int32_t(std::floor(mm / s * 0.5) * s * 2 / 1e-6);
    }
    // One first-layer group holding all islands; one instance per shift.
    PrintObject* add_object(const ExPolygons& islands, BrimType type, double width,
                            const Points& shifts = {{0, 0}}, float height = 10) {
        ModelObject* mo = model.add_object();
        mo->add_instance();
        const ModelVolume* volume =
            mo->add_volume(TriangleMesh(test::box({0, 0, 0}, {10, 10, height})));
        auto* object =
            new PrintObject(&print, mo, Transform3d::Identity(), {{nullptr, mo->instances[0], {}}});
        print.objects().push_back(object);
        object->instances().clear();
        for (const Point& shift : shifts)
            object->instances().push_back(PrintInstance{object, mo->instances[0], shift});
        object->config().brim_type.value = type;
        object->config().brim_width.value = width;
        object->config().brim_object_gap.value = 0;
        object->config().brim_ears_max_angle.value = 125;
        object->config().brim_ears_detection_length.value = 0;
        Layer* layer = object->create_layer(0, 0.2, 0.2, 0.1);
        layer->sliced_polygons = islands;
        for (const ExPolygon& island : islands)
            layer->sliced_bboxes.push_back(island.contour.extents());
        object->first_layer_groups().push_back({0, {volume->id()}, islands});
        return object;
    }
    // Every object printed by filament 1, the only first-layer filament.
    std::map<uint64_t, ExPolygons> areas(ExPolygons* all = nullptr) {
        std::vector<std::pair<uint64_t, int>> filaments;
        for (const PrintObject* object : print.objects())
            filaments.emplace_back(object->id(), 1);
        std::map<uint64_t, ExPolygons> out;
        ExPolygons result = compute_brim_areas(print, float(spacing()), out, filaments, {0});
        if (all)
            *all = std::move(result);
        return out;
    }
    void build(Polygons& islands, std::map<uint64_t, ExtrusionEntityCollection>& brims,
               std::map<uint64_t, ExtrusionEntityCollection>& support_brims) {
        std::vector<std::pair<uint64_t, int>> filaments;
        for (const PrintObject* object : print.objects())
            filaments.emplace_back(object->id(), 1);
        build_brims(print, islands, brims, support_brims, filaments, {0});
    }
};

// --- Loops from brim areas.

TEST_F(BrimPrint, ABandOf2kSpacingsGives2kLoopsHalfASpacingApartFromItsEdges) {
    print.set_plate_origin({10, 5, 0});
    const Flow flow = first_layer_flow(print);
    const int32_t s = spacing();
    for (int32_t k : {1, 2, 3}) {
        SCOPED_TRACE(k);
        const int32_t band = 2 * k * s, hole = 20 * brim_mm;
        const ExPolygons area{brim_frame(0, 0, hole + 2 * band, hole)};
        const ExtrusionEntityCollection brim = brim_extrusions_from_area(area, print);
        ASSERT_EQ(brim.entities.size(), size_t(2 * k));
        for (const ExtrusionEntity* entity : brim.entities) {
            const auto* loop = dynamic_cast<const ExtrusionLoop*>(entity);
            ASSERT_NE(loop, nullptr);
            ASSERT_EQ(loop->paths.size(), 1u);
            const ExtrusionPath& path = loop->paths[0];
            EXPECT_EQ(path.role(), ExtrusionRole::Brim);
            EXPECT_EQ(path.polyline.points.front(), path.polyline.points.back());
            EXPECT_EQ(path.width, flow.width());
            EXPECT_FLOAT_EQ(path.height, 0.2f);
            EXPECT_DOUBLE_EQ(path.mm3_per_mm, flow.mm3_per_mm());
        }
        // Outside in: k rings along the outer edge, then k along the hole,
        // each at (i + 0.5) spacings from its edge, in plate coordinates.
        const Point origin(10 * brim_mm, 5 * brim_mm);
        for (int32_t i = 0; i < k; ++i) {
            Points outer, inner;
            brim.entities[size_t(i)]->collect_points(outer);
            brim.entities[size_t(2 * k - 1 - i)]->collect_points(inner);
            const BoundingBox a(outer), b(inner);
            const double from_edge = (i + 0.5) * s;
            EXPECT_NEAR(a.min.x - origin.x, from_edge, 50);
            EXPECT_NEAR(a.max.y - origin.y, hole + 2 * band - from_edge, 50);
            EXPECT_NEAR(b.min.x - origin.x, band - from_edge, 50);
            EXPECT_NEAR(b.max.x - origin.x, band + hole + from_edge, 50);
        }
    }
}

TEST_F(BrimPrint, AnAreaNarrowerThanASpacingGivesAnEmptyCollection) {
    const int32_t s = spacing();
    EXPECT_TRUE(brim_rings({ExPolygon(brim_rect(0, 0, 30 * brim_mm, s * 8 / 10))}, print).empty());
    EXPECT_TRUE(
        brim_extrusions_from_area({ExPolygon(brim_rect(0, 0, 30 * brim_mm, s * 8 / 10))}, print)
            .entities.empty());
    EXPECT_TRUE(brim_extrusions_from_area({}, print).entities.empty());
}

// --- Ears.

TEST(BrimEarsTest, DiscsSitOnTheCornersSharperThanTheLimit) {
    const ExPolygons square{test::square_at(0, 0, 10 * brim_mm)};
    const ExPolygons ears = brim_ears(square, 2 * brim_mm, 0, 125, true);
    ASSERT_EQ(ears.size(), 4u);
    Points centres;
    for (const ExPolygon& ear : ears) {
        ASSERT_EQ(ear.contour.points.size(), 24u);
        EXPECT_TRUE(ear.holes.empty());
        const BoundingBox box = ear.contour.extents();
        EXPECT_EQ(box.max.x - box.min.x, 4 * brim_mm);
        centres.push_back(box.midpoint());
    }
    Points corners = square[0].contour.points;
    std::sort(centres.begin(), centres.end());
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(centres, corners);

    // A right angle only counts once the limit lets corners of 90 degrees in.
    EXPECT_TRUE(brim_ears(square, 2 * brim_mm, 0, 80, true).empty());
    EXPECT_TRUE(brim_ears(square, 0, 0, 125, true).empty());
    // Inner ears go to the reflex corners: the notch of an L.
    const ExPolygons l{ExPolygon(Polygon({{0, 0},
                                          {10 * brim_mm, 0},
                                          {10 * brim_mm, 4 * brim_mm},
                                          {4 * brim_mm, 4 * brim_mm},
                                          {4 * brim_mm, 10 * brim_mm},
                                          {0, 10 * brim_mm}}))};
    const ExPolygons inner = brim_ears(l, brim_mm, 0, 125, false);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].contour.extents().midpoint(), Point(4 * brim_mm, 4 * brim_mm));
}

TEST(BrimEarsTest, TheDetectionLengthFindsCornersUnderSmallChamfers) {
    // Corners cut by 0.2 mm chamfers: each vertex turns by only 45 degrees.
    const int32_t c = 200000, side = 10 * brim_mm;
    const ExPolygons chamfered{ExPolygon(Polygon({{c, 0},
                                                  {side - c, 0},
                                                  {side, c},
                                                  {side, side - c},
                                                  {side - c, side},
                                                  {c, side},
                                                  {0, side - c},
                                                  {0, c}}))};
    EXPECT_TRUE(brim_ears(chamfered, brim_mm, 0, 125, true).empty());
    EXPECT_EQ(brim_ears(chamfered, brim_mm, brim_mm / 2, 125, true).size(), 4u);
}

// --- Brim areas.

TEST_F(BrimPrint, OuterAndInnerBrimsStayOnTheirSideOfTheOutline) {
    const int32_t q = even_width(3);
    struct Case {
        BrimType type;
        bool outside;
        bool inside;
    };
    for (const Case& c : {Case{btOuterOnly, true, false}, Case{btInnerOnly, false, true},
                          Case{btOuterAndInner, true, true}}) {
        SCOPED_TRACE(int(c.type));
        print.clear();
        const ExPolygon frame = brim_frame(50 * brim_mm, 50 * brim_mm, 40 * brim_mm, 20 * brim_mm);
        const PrintObject* object = add_object({frame}, c.type, 3);
        const ExPolygons brim = areas()[object->id()];
        const ExPolygons hole{
            ExPolygon(brim_rect(60 * brim_mm, 60 * brim_mm, 80 * brim_mm, 80 * brim_mm))};
        const double inside = test::net_area_of(clip_intersect_expolygons(brim, hole));
        const double outside = test::net_area_of(clip_diff_expolygons(brim, hole));
        EXPECT_TRUE(clip_intersect_expolygons(brim, ExPolygons{frame}).empty());
        // A band of width q along the 80 mm inner rim, and one around the
        // 160 mm outline (its corners rounded).
        EXPECT_NEAR(inside, c.inside ? 80. * brim_mm * q - 4. * q * q : 0., 1e-3 * inside + 1e6);
        if (c.outside) {
            EXPECT_NEAR(outside, 160. * brim_mm * q + std::numbers::pi * q * q, 1e-3 * outside);
            EXPECT_NEAR(extents_of_expolygons(brim).min.x, 50 * brim_mm - q, 5);
        } else {
            EXPECT_EQ(outside, 0.);
        }
    }
}

TEST_F(BrimPrint, HolesAndOutlinesOfOtherObjectsKeepBrimsAway) {
    // An outer-only frame with a 40 mm hole: an object in the hole keeps its
    // brim 5 mm off the rim (it would reach 2.4 mm from it).
    add_object({brim_frame(50 * brim_mm, 50 * brim_mm, 60 * brim_mm, 40 * brim_mm)}, btOuterOnly,
               2);
    const PrintObject* in_hole =
        add_object({test::square_at(72 * brim_mm, 72 * brim_mm, 16 * brim_mm)}, btOuterOnly, 10);
    std::map<uint64_t, ExPolygons> brims = areas();
    ASSERT_FALSE(brims[in_hole->id()].empty());
    BoundingBox box = extents_of_expolygons(brims[in_hole->id()]);
    EXPECT_NEAR(box.min.x, 65 * brim_mm, 5);
    EXPECT_NEAR(box.max.y, 95 * brim_mm, 5);

    // A frame without brim keeps other brims out of its hole altogether and
    // one spacing away from its outline.
    print.clear();
    const PrintObject* frame = add_object(
        {brim_frame(50 * brim_mm, 50 * brim_mm, 60 * brim_mm, 40 * brim_mm)}, btNoBrim, 2);
    in_hole =
        add_object({test::square_at(72 * brim_mm, 72 * brim_mm, 16 * brim_mm)}, btOuterOnly, 10);
    const PrintObject* beside =
        add_object({test::square_at(113 * brim_mm, 70 * brim_mm, 10 * brim_mm)}, btOuterOnly, 10);
    brims = areas();
    EXPECT_FALSE(brims.contains(frame->id()));
    EXPECT_TRUE(brims[in_hole->id()].empty());
    ASSERT_FALSE(brims[beside->id()].empty());
    box = extents_of_expolygons(brims[beside->id()]);
    EXPECT_NEAR(box.min.x, 110 * brim_mm + spacing(), 5);
}

TEST_F(BrimPrint, BrimsNeverCrossTheBedBorderNorAnotherFootprint) {
    const PrintObject* edge =
        add_object({test::square_at(2 * brim_mm, 100 * brim_mm, 10 * brim_mm)}, btOuterOnly, 5);
    const PrintObject* other =
        add_object({test::square_at(14 * brim_mm, 100 * brim_mm, 10 * brim_mm)}, btOuterOnly, 5);
    std::map<uint64_t, ExPolygons> brims = areas();
    EXPECT_GE(extents_of_expolygons(brims[edge->id()]).min.x, 0);
    for (const auto& [id, brim] : brims) {
        EXPECT_TRUE(
            clip_intersect_expolygons(brim, print.objects()[0]->layers()[0]->sliced_polygons)
                .empty());
        EXPECT_TRUE(
            clip_intersect_expolygons(brim, print.objects()[1]->layers()[0]->sliced_polygons)
                .empty());
    }
    // The first object's brim wins where the two meet.
    EXPECT_LT(test::net_area_of(clip_intersect_expolygons(brims[edge->id()], brims[other->id()])),
              1e6)
        << "shared area in units squared";
}

TEST_F(BrimPrint, ABrimPieceCutOffFromEverythingIsDropped) {
    // A support strip 3 mm wide crosses the 6 mm brim 2 mm from the square,
    // cutting off an outer sliver that touches nothing.
    PrintObject* object =
        add_object({test::square_at(100 * brim_mm, 100 * brim_mm, 20 * brim_mm)}, btOuterOnly, 6);
    object->config().enable_support.value = true;
    SupportLayer* support = object->add_tree_support_layer(0, 0.2, 0.2, 0.1);
    support->support_type = 1;
    support->sliced_polygons = {
        ExPolygon(brim_rect(70 * brim_mm, 122 * brim_mm, 150 * brim_mm, 125 * brim_mm))};
    ExPolygons all;
    const ExPolygons brim = areas(&all)[object->id()];
    ASSERT_FALSE(brim.empty());
    EXPECT_LE(extents_of_expolygons(brim).max.y, 122 * brim_mm);
    EXPECT_EQ(all, brim);
}

TEST_F(BrimPrint, AnObjectOfAnotherFirstLayerFilamentGetsNoBrimAndBlocksNothing) {
    PrintObject* later =
        add_object({test::square_at(100 * brim_mm, 100 * brim_mm, 10 * brim_mm)}, btOuterOnly, 5);
    PrintObject* first =
        add_object({test::square_at(80 * brim_mm, 100 * brim_mm, 10 * brim_mm)}, btOuterOnly, 15);
    std::map<uint64_t, ExPolygons> brims;
    compute_brim_areas(print, float(spacing()), brims, {{later->id(), 2}, {first->id(), 1}}, {0});
    EXPECT_FALSE(brims.contains(later->id()));
    // The brim of the other object runs over it.
    EXPECT_FALSE(
        clip_intersect_expolygons(brims[first->id()], later->layers()[0]->sliced_polygons).empty());
}

TEST_F(BrimPrint, BrimEarsGrowOnTheCornersOnly) {
    const PrintObject* object =
        add_object({test::square_at(100 * brim_mm, 100 * brim_mm, 10 * brim_mm)}, btBrimEars, 4);
    const ExPolygons brim = areas()[object->id()];
    ASSERT_EQ(brim.size(), 4u);
    // 24-gons of radius q - s about each corner, less the square's quarter.
    const double r = double(even_width(4) - spacing());
    for (const ExPolygon& ear : brim)
        EXPECT_NEAR(ear.net_area(), 0.75 * 12 * std::sin(std::numbers::pi / 12) * r * r,
                    1e-3 * r * r);
}

// --- Automatic width.

TEST(BrimAutoWidthTest, SecondMomentsOfIslandsAboutTheirCommonCentroid) {
    const double u4 = 1e24; // mm^4 in units^4
    double ixx = 0, iyy = 0;
    ASSERT_TRUE(footprint_second_moments({ExPolygon(brim_rect(0, 0, 20 * brim_mm, 10 * brim_mm))},
                                         ixx, iyy));
    EXPECT_NEAR(ixx / u4, 20. * 1000 / 12, 1e-6);
    EXPECT_NEAR(iyy / u4, 10. * 8000 / 12, 1e-6);
    // A hole takes its own moment away.
    ASSERT_TRUE(footprint_second_moments({brim_frame(0, 0, 20 * brim_mm, 10 * brim_mm)}, ixx, iyy));
    EXPECT_NEAR(ixx / u4, (160000. - 10000.) / 12, 1e-6);
    // Two islands add their distance from the common centroid.
    ASSERT_TRUE(footprint_second_moments(
        {test::square_at(0, 0, 10 * brim_mm), test::square_at(0, 20 * brim_mm, 10 * brim_mm)}, ixx,
        iyy));
    EXPECT_NEAR(ixx / u4, 2 * (10000. / 12 + 100. * 100), 1e-6);
    EXPECT_NEAR(iyy / u4, 2 * 10000. / 12, 1e-6);

    // No contour of 3 points, no area at all: no moments, outputs untouched.
    ixx = iyy = 7;
    for (const ExPolygons& none :
         {ExPolygons{}, ExPolygons{ExPolygon(Polygon({{0, 0}, {brim_mm, 0}}))},
          ExPolygons{ExPolygon(Polygon({{0, 0}, {brim_mm, 0}, {2 * brim_mm, 0}}))}}) {
        EXPECT_FALSE(footprint_second_moments(none, ixx, iyy));
        EXPECT_EQ(ixx, 7);
        EXPECT_EQ(iyy, 7);
    }
}

TEST(BrimAutoWidthTest, WidthGrowsWithSlendernessAndAdhesionUpTo18mm) {
    BrimPrint::set_filament("PLA");
    Model model;
    ModelObject* object = model.add_object();
    object->add_instance();
    struct Case {
        float height;
        int32_t side; // of the square island, mm
        double adhesion;
        ModelVolumeType type;
        double expected;
    };
    const double d5 = 1.5 * std::sqrt(50.); // 1.5 x the diagonal of 5 mm
    const Case cases[] = {
        // Low on a wide footprint: both terms small, no brim.
        {2, 50, 1, ModelVolumeType::MODEL_PART, 0},
        // Tall and slender: limited by 1.5 x the diagonal, scaled by adhesion.
        {100, 5, 1, ModelVolumeType::MODEL_PART, d5},
        {100, 5, 0.5, ModelVolumeType::MODEL_PART, 0.5 * d5},
        // Below 5 mm while a wider brim would fit: none.
        {100, 5, 0.4, ModelVolumeType::MODEL_PART, 0},
        {100, 5, 2, ModelVolumeType::MODEL_PART, 18},
        {400, 20, 1, ModelVolumeType::MODEL_PART, 18},
        // Only model parts have a height.
        {100, 5, 1, ModelVolumeType::PARAMETER_MODIFIER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        SCOPED_TRACE(c.side);
        object->clear_volumes();
        const ModelVolume* volume =
            object->add_volume(TriangleMesh(test::box({0, 0, 0}, {5, 5, c.height})), c.type);
        double height = -1;
        const double w = auto_brim_width(c.adhesion, 250, {volume},
                                         {test::square_at(0, 0, c.side * brim_mm)}, height);
        EXPECT_NEAR(w, c.expected, 1e-9);
        EXPECT_FLOAT_EQ(float(height), c.type == ModelVolumeType::MODEL_PART ? c.height : 0.f);
    }
    // Without moments the thermal term decides: 8 diagonals over the thermal
    // length of PLA (200 mm) at 30 mm and above.
    object->clear_volumes();
    const ModelVolume* volume = object->add_volume(TriangleMesh(test::box({0, 0, 0}, {5, 5, 40})));
    double height = 0;
    const double diagonal = std::sqrt(2.) * 100;
    EXPECT_NEAR(auto_brim_width(1, 250, {volume},
                                {ExPolygon(Polygon({{0, 0}, {100 * brim_mm, 100 * brim_mm}}))},
                                height),
                diagonal * 8 / 200, 1e-9);
    EXPECT_EQ(auto_brim_width(1, 250, {volume}, {}, height), 0.);
}

TEST_F(BrimPrint, AdhesionFollowsTheFilamentOfTheFirstLayerWalls) {
    PrintObject* object = add_object({test::square_at(0, 0, 10 * brim_mm)}, btAutoBrim, 0);
    PrintRegionConfig config;
    config.wall_filament.value = 1;
    const PrintRegion region(config, 0);
    RegionLayer* walls = object->layers()[0]->add_region(&region);
    EXPECT_EQ(brim_adhesion_factor(*object), 1.); // nothing printed on the first layer
    walls->perimeters.entities.push_back(new ExtrusionPath(ExtrusionRole::OuterWall));
    for (const auto& [type, factor] :
         std::vector<std::pair<std::string, double>>{{"PLA", 1.}, {"PETG", 2.}, {"TPU", .5}}) {
        set_filament(type);
        EXPECT_EQ(brim_adhesion_factor(*object), factor) << type;
    }
}

TEST_F(BrimPrint, AnAutoBrimOnTallThinIslandsGetsTheAdditionalWidth) {
    // Two 1 mm walls 40 mm tall and 40 mm apart: together stiff enough for an
    // automatic width of 0, but each thinner than 1.1 mm (area / perimeter).
    const PrintObject* object = add_object(
        {ExPolygon(brim_rect(100 * brim_mm, 100 * brim_mm, 120 * brim_mm, 101 * brim_mm)),
         ExPolygon(brim_rect(100 * brim_mm, 140 * brim_mm, 120 * brim_mm, 141 * brim_mm))},
        btAutoBrim, 0, {{0, 0}}, 40);
    double height = 0;
    EXPECT_EQ(auto_brim_width(1, 250, {object->model_object()->volumes[0]},
                              object->first_layer_groups()[0].slices, height),
              0.);
    const ExPolygons brim = areas()[object->id()];
    ASSERT_FALSE(brim.empty());
    const BoundingBox box = extents_of_expolygons(brim);
    EXPECT_NEAR(box.min.y, 100 * brim_mm - even_width(5), 5);
    EXPECT_NEAR(box.max.y, 141 * brim_mm + even_width(5), 5);
}

// --- The brim step.

TEST_F(BrimPrint, BuildStoresLoopsIslandsAndFirstLayerBoxes) {
    print.set_plate_origin({300, 0, 0});
    const int32_t q = even_width(4);
    // Instances on the plate at 300 mm: 0 and 50 mm from its origin.
    PrintObject* brimmed =
        add_object({test::square_at(20 * brim_mm, 20 * brim_mm, 10 * brim_mm)}, btOuterOnly, 4,
                   {{300 * brim_mm, 0}, {300 * brim_mm, 50 * brim_mm}});
    PrintObject* bare = add_object({test::square_at(100 * brim_mm, 20 * brim_mm, 10 * brim_mm)},
                                   btNoBrim, 4, {{300 * brim_mm, 0}});
    bare->config().enable_support.value = true;
    SupportLayer* support = bare->add_support_layer(0, 0, 0.2, 0.2);
    ExtrusionPath line(ExtrusionRole::Support);
    line.polyline = Polyline({{100 * brim_mm, 10 * brim_mm}, {110 * brim_mm, 10 * brim_mm}});
    line.width = 0.4f;
    line.height = 0.2f;
    support->support_fills.entities.push_back(line.clone());

    Polygons islands;
    std::map<uint64_t, ExtrusionEntityCollection> brims, support_brims;
    build(islands, brims, support_brims);

    EXPECT_TRUE(support_brims.empty());
    EXPECT_FALSE(brims.contains(bare->id()));
    ASSERT_TRUE(brims.contains(brimmed->id()));
    EXPECT_FALSE(brims[brimmed->id()].entities.empty());
    // Two instances: the brim islands and loops lie on the plate.
    ASSERT_FALSE(islands.empty());
    const BoundingBox island_box = extents_of_polygons(islands);
    EXPECT_NEAR(island_box.min.x, 300 * brim_mm + 20 * brim_mm - q, 5);
    EXPECT_NEAR(island_box.max.y, 80 * brim_mm + q, 5);

    // The box holds every instance with its brim, plate-relative.
    const BoundingBox box = brimmed->first_layer_bbox();
    EXPECT_NEAR(box.min.x, 20 * brim_mm - q, 5);
    EXPECT_NEAR(box.min.y, 20 * brim_mm - q, 5);
    EXPECT_NEAR(box.max.y, 80 * brim_mm + q, 5);
    // Without a brim: the first layer and the area the first support covers.
    const BoundingBox bare_box = bare->first_layer_bbox();
    EXPECT_EQ(bare_box.max.y, 30 * brim_mm);
    EXPECT_GE(bare_box.max.x, 110 * brim_mm);
    EXPECT_LT(bare_box.min.y, 10 * brim_mm - 100000);

    // The start variables see the stored box where there is a brim.
    float area = 0, height = 0;
    std::string name;
    EXPECT_EQ(first_layer_bounds(*brimmed, area, height, name), box);
    EXPECT_EQ(first_layer_bounds(*bare, area, height, name),
              BoundingBox(Point(100 * brim_mm, 20 * brim_mm), Point(110 * brim_mm, 30 * brim_mm)));
}

} // namespace
} // namespace Plyvex
