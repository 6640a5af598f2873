/*
 * Writes toolpaths and custom G-code through the fixture's composer, then checks both the text and
 * the state left behind. That state is the wipe path, which follows the last entity written, and
 * the configuration, which takes on the settings of a region when its lines are written. The tests
 * call start() before they write anything, and later checks in a test build on the earlier writes.
 */
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/tests/ExtrusionFixture.hpp"
#include "engine/model/CustomGCode.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/utils/Exception.hpp"

#include <gmock/gmock.h>

namespace Plyvex::extrusion_test {
namespace {

using testing::HasSubstr;
using testing::Not;

class EntityEmissionTest : public ExtrusionComposerTest {
protected:
    // The base set-up goes first, so these speeds are laid over whatever it puts in the
    // configuration.
    void SetUp() override {
        ExtrusionComposerTest::SetUp();
        composer.config.sparse_infill_speed.value = 100;
        composer.config.support_speed.value = 50;
        composer.config.support_interface_speed.value = 40;
        composer.config.ironing_speed.value = 20;
    }
};

TEST_F(EntityEmissionTest, DispatchAndWipePaths) {
    start();
    composer.wipe.enabled = true;
    ExtrusionEntityCollection collection;
    try {
        entity_text(collection, "infill");
        // Without this the test would pass silently if the collection were accepted.
        ADD_FAILURE() << "a collection was written";
    } catch (const InvalidArgument& e) {
        EXPECT_STREQ(e.what(), "Invalid argument supplied to extrude()");
    }

    // A path leaves itself behind, reversed.
    entity_text(path(ExtrusionRole::SparseInfill, {Point(0, 0), mm(1, 0), mm(1, 1)}), "infill");
    // The last printed point comes first, so a wipe along this path begins where the nozzle stands
    // and goes back over the fresh line.
    EXPECT_EQ(composer.wipe.path.points, (Points{mm(1, 1), mm(1, 0), Point(0, 0)}));

    // A chain: its joints once, in reverse print order.
    ExtrusionMultiPath chain;
    // The three paths have 3, 2 and 2 points, and each begins where the one before ends. With the
    // joints (3, 1) and (3, 2) taken once, 7 points become 5. The new wipe path replaces the
    // earlier one.
    chain.paths.push_back(path(ExtrusionRole::SparseInfill, {mm(1, 1), mm(2, 1), mm(3, 1)}));
    chain.paths.push_back(path(ExtrusionRole::GapInfill, {mm(3, 1), mm(3, 2)}));
    chain.paths.push_back(path(ExtrusionRole::SparseInfill, {mm(3, 2), mm(4, 2)}));
    entity_text(chain, "infill");
    EXPECT_EQ(composer.wipe.path.points,
              (Points{mm(4, 2), mm(3, 2), mm(3, 1), mm(2, 1), mm(1, 1)}));
}

TEST_F(EntityEmissionTest, SupportDescriptionsAndNesting) {
    start();
    ExtrusionEntityCollection inner;
    inner.entities.push_back(
        new ExtrusionPath(path(ExtrusionRole::SupportInterface, {mm(1, 0), mm(2, 0)})));
    ExtrusionEntityCollection support;
    support.entities.push_back(
        new ExtrusionPath(path(ExtrusionRole::Support, {Point(0, 0), mm(1, 0)})));
    // The interface line sits one level down, so write_support has to go into nested collections
    // and still describe each line by its own role.
    support.append_copies({&inner});
    const std::string text = composer.write_support(support);
    EXPECT_THAT(text, HasSubstr("G1 X1 Y0 E.04158 ; support material\n"));
    EXPECT_THAT(text, HasSubstr("G1 X2 Y0 E.04158 ; support material interface\n"));
    EXPECT_EQ(composer.write_support(ExtrusionEntityCollection()), "");
}

TEST_F(EntityEmissionTest, InfillByRegionChainedFromTheTool) {
    Print print;
    PrintRegionConfig fast;
    fast.sparse_infill_speed.value = 150;
    PrintRegion first(fast, 1);
    PrintRegionConfig ironing_region;
    ironing_region.sparse_infill_speed.value = 10;
    PrintRegion second(ironing_region, 2);
    print.regions() = {&first, &second};
    // The tool starts at (10, 0), 1 mm from the near line and about 11 mm from the far one. The
    // far line is listed first below, so keeping the listed order would fail the check.
    start(0.4, mm(10, 0));

    const ExtrusionPath far_line = path(ExtrusionRole::SparseInfill, {mm(0, 5), mm(0, 6)});
    const ExtrusionPath near_line = path(ExtrusionRole::SparseInfill, {mm(9, 0), mm(9, 1)});
    const ExtrusionPath ironing = path(ExtrusionRole::Ironing, {mm(5, 5), mm(6, 5)});
    // Entry i holds the lines of print.regions()[i]; the two lists are matched by index.
    std::vector<RegionToolpaths> regions(2);
    regions[0].infills = {&far_line, &near_line};
    regions[1].infills = {&ironing};

    std::string infill;
    composer.write_infill(print, regions, false, infill);
    // The nearer line first, at the region's speed; the ironing-only region applies nothing.
    EXPECT_LT(infill.find("X9 Y1"), infill.find("X0 Y6"));
    // 150 mm/s times 60 gives F9000.
    EXPECT_THAT(infill, HasSubstr("G1 F9000"));
    // Had the second region been applied too, this would be 10. The ironing pass below does apply
    // it, and there the value becomes 10.
    EXPECT_EQ(composer.config.sparse_infill_speed.value, 150);
    // The stored lines are left as they were.
    EXPECT_EQ(near_line.polyline.points.front(), mm(9, 0));

    // Appended to what the layer holds already.
    std::string ironed = "; before\n";
    // With true, just the ironing lines are written; the call above with false wrote the others.
    composer.write_infill(print, regions, true, ironed);
    EXPECT_TRUE(ironed.starts_with("; before\n")) << ironed;
    EXPECT_THAT(ironed, HasSubstr("; ironing\n"));
    EXPECT_THAT(ironed, Not(HasSubstr("X9 Y1")));
    EXPECT_EQ(composer.config.sparse_infill_speed.value, 10);
    // The regions are locals destroyed before print, which was declared first, so print must not
    // keep their addresses.
    print.regions().clear();
}

TEST_F(EntityEmissionTest, CustomGCodeAtAHeight) {
    PrintConfig print_config;
    print_config.machine_pause_gcode.value = "M400 U1";
    print_config.template_custom_gcode.value = "; template";
    start();
    struct Case {
        const char* name;
        int type;
        const char* extra;
        const char* pause_gcode;
        const char* text;
    };
    // Type 1 takes its text from the pause setting and type 3 from the template setting, whatever
    // the item's extra says; types 0 and 4 write the extra itself. A line break is added even if
    // the text ends in one, so "M117 hi\n" is followed by an empty line. A pause gets two.
    const Case cases[] = {
        {"pause", 1, "", "M400 U1", ";PAUSE_PRINT\nM400 U1\n\n"},
        {"pause without G-code", 1, "", "", ";PAUSE_PRINT\n\n\n"},
        {"template", 3, "ignored", "", ";CUSTOM_GCODE\n; template\n"},
        {"custom", 4, "M117 hi\n", "", ";CUSTOM_GCODE\nM117 hi\n\n"},
        {"colour change", 0, "M600", "", ";CUSTOM_GCODE\nM600\n"},
    };
    for (const Case& c : cases) {
        print_config.machine_pause_gcode.value = c.pause_gcode;
        CustomGCodeItem item;
        item.type = c.type;
        item.extra = c.extra;
        EXPECT_EQ(composer.custom_gcode_for_height(&item, 0, print_config), c.text) << c.name;
    }
    EXPECT_EQ(composer.custom_gcode_for_height(nullptr, 0, print_config), "");

    GCodeProcessor::vendor_dialect = true;
    CustomGCodeItem pause;
    pause.type = 1;
    const std::string spaced = composer.custom_gcode_for_height(&pause, 0, print_config);
    // The flag is static, so it is put back as soon as the one call that needs it is done.
    GCodeProcessor::vendor_dialect = false;
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(spaced.rfind("; PAUSE_PRINTING\n", 0), 0u);
}

} // namespace
} // namespace Plyvex::extrusion_test
