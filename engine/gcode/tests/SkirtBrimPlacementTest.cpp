/*
 * Tests when GCodeComposer prints skirts and brims, and what state it leaves behind. The
 * skirt_loops functions choose loops for a layer and record its height in skirt_progress;
 * write_skirt turns such a choice into G-code and takes the skirt's height from that record. Brims
 * are tracked by object id in objects_with_brim, which shrinks as they are written and also holds
 * back object skirts. The writers change the composer's origin and router too, so the tests check
 * these beside the text.
 */
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/gcode/tests/ExtrusionFixture.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"

#include <gmock/gmock.h>

namespace Plyvex::extrusion_test {
namespace {

using testing::HasSubstr;

class SkirtBrimPlacementTest : public ExtrusionComposerTest {
protected:
    void SetUp() override {
        ExtrusionComposerTest::SetUp();
        print.add_object("cube", {0.2, 0.4, 0.6}, 1);
        // Loop i lies 2 + i mm outside a 20 mm square, so a corner coordinate in the output tells
        // which loop was printed: X-2, X-3 or X-4.
        for (int i = 0; i < 3; ++i) {
            const double d = 2 + i;
            ExtrusionPaths paths;
            paths.push_back(
                path(ExtrusionRole::Skirt,
                     {mm(-d, -d), mm(20 + d, -d), mm(20 + d, 20 + d), mm(-d, 20 + d), mm(-d, -d)}));
            print.skirt().entities.push_back(new ExtrusionLoop(std::move(paths), 0));
        }
        print.config().skirt_loops.value = 3;
        print.config().skirt_height.value = 2;
        print.config().draft_shield.value = dsDisabled;
        print.config().initial_layer_line_width.value = 0.5;
        // The width can also be a percentage; clearing the flag makes 0.5 a length in mm.
        print.config().initial_layer_line_width.percent = false;
        print.config().initial_layer_print_height.value = 0.2;
        print.config().nozzle_diameter.values = {0.4};
        composer.config.support_speed.value = 40;
        // A skirt speed of 0 makes the skirt take the support speed, here 40 mm/s.
        composer.config.skirt_speed.value = 0;
    }
    SkirtLayerTools tools(double z, bool has_skirt = true, unsigned first = 0) {
        return {z, has_skirt, first};
    }

    export_test::TestPrint print;
};

TEST_F(SkirtBrimPlacementTest, SkirtLayersAndExtruders) {
    // All three loops go to the layer's first extruder.
    EXPECT_EQ(composer.skirt_loops_first_layer(print, tools(0.2, true, 1)),
              (SkirtLoops{{1, {0, 3}}}));
    // Only once on the first layer.
    EXPECT_TRUE(composer.skirt_loops_first_layer(print, tools(0.2)).empty());
    // Not again at the same height; then up to the skirt height of 2 layers.
    EXPECT_TRUE(composer.skirt_loops_later_layer(print, tools(0.20005)).empty());
    // A layer without a skirt must leave skirt_progress alone, or the 0.4 mm call below would be
    // taken for a repeat.
    EXPECT_TRUE(composer.skirt_loops_later_layer(print, tools(0.4, false)).empty());
    EXPECT_EQ(composer.skirt_loops_later_layer(print, tools(0.4)).size(), 1u);
    EXPECT_TRUE(composer.skirt_loops_later_layer(print, tools(0.6)).empty());
    // A draft shield puts it on every layer.
    print.config().draft_shield.value = dsEnabled;
    EXPECT_EQ(composer.skirt_loops_later_layer(print, tools(0.6)).size(), 1u);
    // One height for each call that returned loops; the empty results added nothing.
    EXPECT_EQ(composer.skirt_progress, (std::vector<double>{0.2, 0.4, 0.6}));

    // Without loops, or disabled, nothing.
    GCodeComposer other;
    // A new composer has no recorded heights, so the empty result comes from the skirt height of 0
    // and not from a skirt already printed.
    print.config().draft_shield.value = dsDisabled;
    print.config().skirt_height.value = 0;
    EXPECT_TRUE(other.skirt_loops_first_layer(print, tools(0.2)).empty());
}

TEST_F(SkirtBrimPlacementTest, SkirtLoopsCarryTheSkirtLayerHeight) {
    start(0.5);
    // The last entry is the layer being written and the one before it the previous skirt: 0.5 -
    // 0.2 gives the height 0.3.
    composer.skirt_progress = {0.2, 0.5};
    composer.origin = Vec2d(30, 30);
    // The range {1, 3} excludes its end: loops 1 and 2 are written, with corners at -3 and -4 mm.
    const std::string text = composer.write_skirt(print, 0, SkirtLoops{{0, {1, 3}}}, false);
    // Two loops, plate coordinates, support speed, the height since the last skirt layer.
    EXPECT_EQ(lines_starting(text, ";TYPE:Skirt").size(), 1u);
    EXPECT_THAT(text, HasSubstr(";HEIGHT:0.3\n"));
    // Feed rates are per minute: 40 mm/s * 60 = 2400.
    EXPECT_THAT(text, HasSubstr("G1 F2400"));
    EXPECT_THAT(text, HasSubstr("X-3 Y-3"));
    EXPECT_THAT(text, HasSubstr("X-4 Y-4"));
    // The origin was set to (30, 30) beforehand to show that the skirt is written from the plate's
    // zero.
    EXPECT_EQ(composer.origin, Vec2d::Zero());
    EXPECT_FALSE(composer.router.external_route);
    EXPECT_FALSE(composer.router.disabled_once);
    // Another extruder's pass writes none.
    EXPECT_EQ(composer.write_skirt(print, 1, SkirtLoops{{0, {0, 3}}}, true), "");

    // After the first layer's skirt the next travel goes straight.
    composer.skirt_progress = {0.2};
    composer.write_skirt(print, 0, SkirtLoops{{0, {0, 1}}}, true);
    EXPECT_TRUE(composer.router.disabled_once);
}

TEST_F(SkirtBrimPlacementTest, BrimsOncePerExportAndNoObjectSkirtBesideThem) {
    start();
    const PrintObject& object = *print.objects().front();
    ExtrusionPaths paths;
    paths.push_back(
        path(ExtrusionRole::Brim, {mm(-1, -1), mm(21, -1), mm(21, 21), mm(-1, 21), mm(-1, -1)}));
    print.object_brims()[object.id()].entities.push_back(new ExtrusionLoop(std::move(paths), 0));
    composer.objects_with_brim = {object.id()};

    // Only an object brim was stored. Asking for the support brim writes nothing and must not use
    // up the object's id, which the next brim call needs.
    EXPECT_EQ(composer.write_support_brim(print, object), "");
    composer.last_pos = mm(-1, -1);
    EXPECT_EQ(lines_starting(composer.write_object_brim(print, object), ";TYPE:Brim").size(), 1u);
    EXPECT_TRUE(composer.router.disabled_once);
    // Writing the brim removes the id, and that is why the second call returns an empty text.
    EXPECT_TRUE(composer.objects_with_brim.empty());
    EXPECT_EQ(composer.write_object_brim(print, object), "");

    // The object skirt is left out around an object with a brim.
    const_cast<PrintObject&>(object).object_extrusions().entities.push_back(
        new ExtrusionPath(path(ExtrusionRole::Skirt, {mm(0, 0), mm(5, 0)})));
    const std::vector<const PrintInstance*> instances = {&object.instances().front()};
    composer.objects_with_brim = {object.id()};
    EXPECT_EQ(composer.write_object_skirt(print, object, instances), "");
    composer.objects_with_brim.clear();
    EXPECT_THAT(composer.write_object_skirt(print, object, instances), HasSubstr("; skirt\n"));
    // Unlike the print's skirt, an object skirt moves with its copy, so the origin is now that of
    // the instance.
    EXPECT_EQ(composer.origin, Vec2d(20, 20));
}

} // namespace
} // namespace Plyvex::extrusion_test
