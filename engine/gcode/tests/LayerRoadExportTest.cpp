#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/ToolpathGroups.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/utils/Exception.hpp"

#include <gmock/gmock.h>

namespace Plyvex::export_test {
namespace {

using testing::HasSubstr;

size_t layer_road_count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The role tags of `text` in order, one letter each: W for an outer wall, I for sparse
// infill, ? for anything else but the custom G-code around the layers.
std::string layer_road_roles(const std::string& text) {
    const std::string tag = ";" + std::string(GCodeProcessor::tag_text(ReservedTag::Role));
    std::string roles;
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
        const size_t eol = text.find('\n', at);
        const std::string name = text.substr(at + tag.size(), eol - at - tag.size());
        if (name == extrusion_role_name(ExtrusionRole::Custom))
            continue;
        roles += name == extrusion_role_name(ExtrusionRole::OuterWall)      ? 'W'
                 : name == extrusion_role_name(ExtrusionRole::SparseInfill) ? 'I'
                                                                            : '?';
    }
    return roles;
}

class LayerRoadExport : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        // The tags' dialect is process-wide and set by an export; the tests that write one
        // height without an export read the plain tags.
        GCodeProcessor::vendor_dialect = false;
        GCodeComposer::install_executable_block_writer(
            [](GCodeComposer& composer, Print& print, GCodeOutputStream& stream) {
                composer.write_start_layers_end(print, stream);
            });
        region.set_print_region_id(0);
        print.regions().push_back(&region);
        print.set("machine_start_gcode", "M190 S60\nM109 S215\n");
        print.set("machine_end_gcode", "; the end");
        print.set("layer_change_gcode", "; change [layer_num]");
        print.set("before_layer_change_gcode", "; before [layer_num]");
        print.set("printing_by_object_gcode", "; next object [current_object_idx]");
        print.set("nozzle_temperature", "210");
        print.set("nozzle_temperature_initial_layer", "215");
    }
    void TearDown() override {
        GCodeProcessor::vendor_dialect = saved_dialect;
        ExportTest::TearDown();
    }
    // An object whose layers each hold walls and infill (one of each unless told) inside a
    // 10 mm island.
    PrintObject* add_walled_object(const std::vector<double>& heights, size_t copies,
                                   size_t walls = 1, size_t fills = 1) {
        PrintObject* object = print.add_object("part", heights, copies);
        for (Layer* layer : object->layers()) {
            const Point a(0, 0), b(10000000, 10000000);
            layer->sliced_polygons = {ExPolygon(Polygon{a, Point(b.x, 0), b, Point(0, b.y)})};
            layer->sliced_bboxes = {BoundingBox(a, b)};
            RegionLayer* region_layer = layer->add_region(&region);
            const Points line{Point(1000000, 1000000), Point(2000000, 1000000)};
            for (size_t i = 0; i < walls; ++i)
                add_path(region_layer->perimeters, ExtrusionRole::OuterWall, line);
            for (size_t i = 0; i < fills; ++i)
                add_path(region_layer->fills, ExtrusionRole::SparseInfill, line);
        }
        return object;
    }
    // A collection of one path along `points` appended to `target`.
    static void add_path(ExtrusionEntityCollection& target, ExtrusionRole role, Points points) {
        ExtrusionPath path(role);
        path.polyline = Polyline(std::move(points));
        path.mm3_per_mm = 0.05;
        path.width = 0.45f;
        path.height = 0.2f;
        ExtrusionEntityCollection collection;
        collection.append_moved(path);
        target.append_moved(collection);
    }

    // A generator set up as the executable block leaves it before the layers, tool 0 only.
    void ready_for_layers(GCodeComposer& composer) {
        composer.config.apply_all(print.full(), true);
        composer.writer.configure_from_print(print.config());
        composer.set_extruders({0});
        composer.prepare_template_parser(print);
        composer.templates.bind_writer(composer.writer);
    }

    TestPrint print;
    PrintRegion region{PrintRegionConfig(), 0};
    bool saved_dialect = GCodeProcessor::vendor_dialect;
};

TEST_F(LayerRoadExport, LayersRunBetweenTheStartAndTheEnd) {
    add_walled_object({0.2, 0.4, 0.6}, 1);
    add_walled_object({0.2, 0.4}, 1);
    print.set("machine_max_acceleration_extruding", "5000,5000");
    // Object settings apply over the print's while the object's layer is written.
    for (PrintObject* object : print.objects()) {
        object->config().initial_layer_acceleration.value = 1500.5;
        object->config().default_acceleration.value = 3000;
    }
    const std::string text = export_to(print, "layers.gcode");
    const size_t start = text.find("M109 S215");
    const size_t first_layer = text.find(";LAYER_CHANGE\n;Z:0.2\n;HEIGHT:0.2\n");
    const size_t end = text.find("; the end");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(first_layer, std::string::npos);
    EXPECT_LT(start, first_layer);
    EXPECT_LT(first_layer, end);
    // The last retraction pulls the filament in before the end G-code.
    EXPECT_NE(text.rfind("G1 E-", end), std::string::npos);
    EXPECT_GT(text.rfind("G1 E-", end), text.rfind("G1 X", end));
    // The start G-code heats bed and nozzle itself: nothing added before it.
    EXPECT_EQ(layer_road_count(text.substr(0, start), "M190"), 1u);
    EXPECT_EQ(layer_road_count(text.substr(0, start), "M104"), 0u);
    EXPECT_EQ(layer_road_count(text, ";LAYER_CHANGE"), 3u);
    // Both objects on the shared heights, one on the last.
    EXPECT_EQ(layer_road_roles(text), "WIWIWIWIWI");
    // The templates around the change see the same layer number.
    EXPECT_THAT(text, HasSubstr("; before 0\n"));
    EXPECT_THAT(text, HasSubstr("; change 0\n"));
    EXPECT_THAT(text, HasSubstr("; before 2\n"));
    EXPECT_THAT(text, HasSubstr("; change 2\n"));
    // Half an mm/s² rounds up on the first layer; the second starts at the default.
    EXPECT_EQ(layer_road_count(text, "M204 S1501\n"), 1u);
    EXPECT_THAT(text, HasSubstr("; change 1\nM204 S3000\n"));
    EXPECT_EQ(layer_road_count(text, "M104 S210"), 1u);
    EXPECT_EQ(layer_road_count(text, ";TIME_ELAPSED:"), 3u);
}

TEST_F(LayerRoadExport, StartAddsWhatTheStartGCodeLeavesOut) {
    struct Case {
        const char* flavor;
        const char* chamber_control;
        // Before the start G-code, and after the end G-code.
        const char* before_start;
        const char* after_end;
    };
    const Case cases[] = {
        {"marlin", "0", "M190 S35", ""},
        {"klipper", "0", "", ""},
        {"marlin", "1", "M190 S35", "M141 S0"},
    };
    add_walled_object({0.2}, 1);
    print.set("machine_start_gcode", "G28");
    print.set("chamber_temperature", "50");
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flavor) + " chamber " + c.chamber_control);
        print.set("gcode_flavor", c.flavor);
        print.set("activate_chamber_temp_control", c.chamber_control);
        const std::string text = export_to(print, "start" + std::to_string(++file) + ".gcode");
        const size_t start = text.find("G28\n");
        const size_t end = text.find("; the end\n");
        ASSERT_NE(start, std::string::npos);
        const std::string before = text.substr(0, start);
        EXPECT_EQ(before.find("M190") != std::string::npos, *c.before_start != 0);
        if (*c.before_start) {
            EXPECT_THAT(before, HasSubstr(c.before_start));
        }
        // The nozzle is heated without waiting only when the start G-code does not.
        EXPECT_EQ(before.find("M104 S215") != std::string::npos, *c.before_start != 0);
        EXPECT_EQ(text.find("M141 S50") != std::string::npos, *c.after_end != 0);
        EXPECT_EQ(text.substr(end).find("M141 S0") != std::string::npos, *c.after_end != 0);
    }
}

TEST_F(LayerRoadExport, ObjectByObjectMovesToTheOriginBetweenInstances) {
    print.set("print_sequence", "by object");
    print.set("gcode_comments", "1");
    add_walled_object({0.2, 0.4}, 3);
    const std::string text = export_to(print, "objects.gcode");
    EXPECT_EQ(layer_road_count(text, ";LAYER_CHANGE"), 6u);
    EXPECT_EQ(layer_road_count(text, " ; move to origin position for next object travel_to_xyz\n"),
              2u);
    // The template between objects heats the nozzle for the first layer, since it does not.
    EXPECT_THAT(text,
                HasSubstr("travel_to_xyz\nM104 S215 ; set nozzle temperature\n; next object 1\n"));
    // Every object starts with the fan of its first layer written again.
    EXPECT_THAT(text, HasSubstr("; next object 2\nM106 S0 ; disable fan\n;LAYER_CHANGE\n;Z:0.2\n"));
    EXPECT_EQ(layer_road_count(text, "M106 S0 ; disable fan\n;LAYER_CHANGE\n;Z:0.2\n"), 3u);
    EXPECT_EQ(layer_road_roles(text), "WIWIWIWIWIWI");
}

TEST_F(LayerRoadExport, OneHeightFollowsItsToolsAndPasses) {
    add_walled_object({0.2, 0.4}, 2);
    GCodeComposer composer;
    ready_for_layers(composer);
    composer.total_layer_count = 2;
    const std::vector<PrintZLayers> heights = merge_print_layers(print);
    const std::vector<const PrintInstance*> ordering = {&print.objects()[0]->instances()[1],
                                                        &print.objects()[0]->instances()[0]};
    LayerToolSet tools;
    tools.print_z = 0.2;
    // No tools: nothing written, nothing changed.
    const LayerResult none =
        composer.write_layer(print, heights[0].layers, tools, false, &ordering, size_t(-1), false);
    EXPECT_EQ(none.gcode, "");
    EXPECT_EQ(composer.layer_index, -1);

    tools.extruders = {0};
    tools.purge_plan.has_overrides = true;
    // The print's setting, which every region's configuration also holds (each applies over
    // the generator's as its paths are written).
    print.full().set_from_text("is_infill_first", "1");
    composer.config.apply_all(print.full(), true);
    PrintRegionConfig infill_first = PrintRegionConfig();
    infill_first.is_infill_first.value = true;
    region = PrintRegion(infill_first, 0);
    region.set_print_region_id(0);
    const LayerResult first =
        composer.write_layer(print, heights[0].layers, tools, false, &ordering, size_t(-1), false);
    EXPECT_EQ(composer.layer_index, 0);
    EXPECT_TRUE(first.cooling_flush);
    // The tool's purge pass, the marker, the normal pass.
    EXPECT_EQ(layer_road_count(first.gcode, "; PURGING FINISHED\n"), 1u);
    // Nothing of this layer is purged: both instances come after the marker.
    const size_t marker = first.gcode.find("; PURGING FINISHED");
    EXPECT_EQ(layer_road_roles(first.gcode.substr(0, marker)), "");
    // Infill first is not for the first layer: walls lead on it, instances in the given order.
    EXPECT_EQ(layer_road_roles(first.gcode.substr(marker)), "WIWI");
    EXPECT_EQ(composer.last_object_copy.second, print.objects()[0]->instances()[0].shift);
    const LayerResult second =
        composer.write_layer(print, heights[1].layers, tools, true, &ordering, size_t(-1), false);
    // Infill leads from the second layer on; its tag is not repeated, since the last layer
    // ended on infill.
    EXPECT_EQ(layer_road_roles(second.gcode), "WIW");
    EXPECT_LT(second.gcode.find("E.02079 ; infill"), second.gcode.find("E.02079 ; perimeter"));
    EXPECT_THAT(second.gcode, HasSubstr(";HEIGHT:0.2\n"));
}

// Skirt and brim are written in plate coordinates: the copy printed after them
// must go back to its own place, also when it is the copy printed just before.
TEST_F(LayerRoadExport, ACopyAfterTheSkirtOrBrimPrintsInItsOwnPlace) {
    PrintObject* object = add_walled_object({0.2, 0.4}, 1, 1, 0);
    // A loop around the copy at (20, 20), in plate coordinates, as brim and as skirt.
    const auto loop_around = [](ExtrusionRole role) {
        ExtrusionPath path(role);
        path.polyline = Polyline(Points{Point(19000000, 19000000), Point(31000000, 19000000),
                                        Point(31000000, 31000000), Point(19000000, 19000000)});
        path.mm3_per_mm = 0.05;
        path.width = 0.45f;
        path.height = 0.2f;
        ExtrusionPaths paths{path};
        return new ExtrusionLoop(std::move(paths), 0);
    };
    print.object_brims()[object->id()].entities.push_back(loop_around(ExtrusionRole::Brim));
    print.skirt().entities.push_back(loop_around(ExtrusionRole::Skirt));
    print.set("skirt_loops", "1");
    print.set("skirt_height", "2");
    print.set("initial_layer_line_width", "0.5");
    GCodeComposer composer;
    ready_for_layers(composer);
    composer.total_layer_count = 2;
    composer.objects_with_brim = {object->id()};
    const std::vector<PrintZLayers> heights = merge_print_layers(print);
    const std::vector<const PrintInstance*> ordering = {&object->instances()[0]};
    LayerToolSet tools;
    tools.extruders = {0};
    tools.prints_skirt = true;
    for (size_t layer = 0; layer < heights.size(); ++layer) {
        SCOPED_TRACE(layer == 0 ? "brim on the first layer" : "skirt on the second layer");
        tools.print_z = heights[layer].print_z;
        const std::string gcode =
            composer
                .write_layer(print, heights[layer].layers, tools, layer + 1 == heights.size(),
                             &ordering, size_t(-1), false)
                .gcode;
        ASSERT_THAT(gcode, HasSubstr(layer == 0 ? ";TYPE:Brim" : ";TYPE:Skirt"));
        // The wall from (1, 1) to (2, 1) of the copy at (20, 20).
        EXPECT_THAT(gcode, HasSubstr("X22 Y21 E"));
    }
}

TEST_F(LayerRoadExport, SpiralLayersAreSingleWallsAboveTheBottom) {
    struct Case {
        const char* name;
        size_t walls, fills, objects;
        int skirt_height;
        // Spiral or not, layer by layer.
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {"one wall above the bottom shell", 1, 0, 1, 0, {false, true, true}},
        {"skirt on the first two layers", 1, 0, 1, 2, {false, false, true}},
        {"two walls", 2, 0, 1, 0, {false, false, false}},
        {"infill", 1, 1, 1, 0, {false, false, false}},
        {"two objects share the heights", 1, 0, 2, 0, {false, false, false}},
    };
    PrintRegionConfig config = PrintRegionConfig();
    config.bottom_shell_layers.value = 1;
    region = PrintRegion(config, 0);
    region.set_print_region_id(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        print.objects().clear();
        for (size_t i = 0; i < c.objects; ++i)
            add_walled_object({0.2, 0.4, 0.6}, 1, c.walls, c.fills);
        GCodeComposer composer;
        ready_for_layers(composer);
        composer.config.skirt_height.value = c.skirt_height;
        composer.spiral_smoothing = true;
        LayerToolSet tools;
        tools.extruders = {0};
        std::vector<bool> spiral;
        for (const PrintZLayers& height : merge_print_layers(print)) {
            const LayerResult result =
                composer.write_layer(print, height.layers, tools, false, nullptr, 0, false);
            spiral.push_back(result.spiral_enabled);
            // Spiral layers keep no seam gap; the Z move is written at the layer change.
            EXPECT_EQ(composer.loop_clipping_enabled, !result.spiral_enabled);
            EXPECT_THAT(result.gcode, HasSubstr("G1 Z"));
        }
        EXPECT_EQ(spiral, c.expected);
        for (PrintObject* object : print.objects())
            delete object;
        print.objects().clear();
    }
}

TEST_F(LayerRoadExport, RouterAndOverhangEstimateFollowTheLayersWritten) {
    add_walled_object({0.2}, 2);
    GCodeComposer composer;
    ready_for_layers(composer);
    composer.config.reduce_crossing_wall.value = true;
    const std::vector<PrintZLayers> heights = merge_print_layers(print);
    const std::vector<const PrintInstance*> ordering = {&print.objects()[0]->instances()[0],
                                                        &print.objects()[0]->instances()[1]};
    LayerToolSet tools;
    tools.extruders = {0};
    // Over the default settings the overhang estimate follows the layers too.
    ASSERT_TRUE(composer.config.enable_overhang_speed.value);
    ASSERT_FALSE(composer.config.overhang_speed_classic.value);
    composer.write_layer(print, heights[0].layers, tools, false, &ordering, size_t(-1), false);
    const PrintObject* object = print.objects()[0];
    const Layer* layer = object->layers()[0];
    // The router holds the layer's island shrunk by half the outer wall; the estimate holds
    // the object's current layer, nothing is below it yet.
    ASSERT_EQ(composer.router.shrunk_islands().size(), 1u);
    EXPECT_LT(composer.router.shrunk_islands()[0].net_area(), layer->sliced_polygons[0].net_area());
    EXPECT_GT(composer.router.shrunk_islands()[0].net_area(),
              0.8 * layer->sliced_polygons[0].net_area());
    EXPECT_EQ(composer.overhang_estimator.next_boundaries.at(object->id()).lines().size(), 4u);
    EXPECT_TRUE(composer.overhang_estimator.prev_boundaries.at(object->id()).empty());
    EXPECT_EQ(composer.overhang_estimator.current_object, object);
}

TEST_F(LayerRoadExport, WallsBeyondTheLayerBelowSlowDown) {
    PrintRegionConfig config;
    config.outer_wall_speed.value = 100;
    config.overhang_4_4_speed = ConfigOptionFloatOrPercent(20, false);
    config.bridge_speed.value = 10;
    config.slowdown_for_curled_perimeters.value = false;
    region = PrintRegion(config, 0);
    region.set_print_region_id(0);
    PrintObject* object = add_walled_object({0.2, 0.4}, 1, 1, 0);
    // The second layer reaches 2 mm further; a wall runs 1 mm beyond the first one's edge.
    Layer* top = object->layers()[1];
    top->sliced_polygons = {ExPolygon(
        Polygon{Point(0, 0), Point(12000000, 0), Point(12000000, 10000000), Point(0, 10000000)})};
    add_path(top->layer_regions.front()->perimeters, ExtrusionRole::OuterWall,
             {Point(11000000, 2000000), Point(11000000, 8000000)});

    // No volumetric cap on the speeds.
    print.set("filament_max_volumetric_speed", "0");
    GCodeComposer composer;
    ready_for_layers(composer);
    LayerToolSet tools;
    tools.extruders = {0};
    std::vector<std::string> texts;
    for (const PrintZLayers& height : merge_print_layers(print))
        texts.push_back(
            composer.write_layer(print, height.layers, tools, false, nullptr, 0, false).gcode);
    ASSERT_EQ(texts.size(), 2u);
    // The feed rate in force for the move that extrudes `e`.
    const auto feed_rate_of = [](const std::string& text, const std::string& e) {
        const size_t move = text.find(e);
        if (move == std::string::npos)
            return std::string("no move");
        const size_t f = text.rfind("G1 F", move);
        return text.substr(f, text.find_first_of(";\n", f) - f);
    };
    // The supported wall (1 mm) keeps the outer wall speed; the hanging one (6 mm) takes
    // the bridge speed. Hanging 1 mm beyond the edge is near it, so the long wall gets
    // points 1.5 widths + 1.225 mm from either end (the instance stands at (20, 20) mm).
    EXPECT_EQ(feed_rate_of(texts[1], "E.02079"), "G1 F6000");
    EXPECT_THAT(texts[1], HasSubstr("G1 F600\nG1 X31 Y23.9 E.0395 ; perimeter\n"
                                    "G1 X31 Y26.1 E.04573 ; perimeter\n"
                                    "G1 X31 Y28 E.0395 ; perimeter\n"));
    // On the first layer nothing is below, and the speed is the first layer's.
    EXPECT_EQ(texts[0].find("G1 F600\n"), std::string::npos);
    EXPECT_EQ(texts[0].find("G1 F600;"), std::string::npos);
}

TEST_F(LayerRoadExport, OneToolIsSelectedWithItsStartGCodeAndPressureAdvance) {
    print.set("filament_start_gcode", "M117 start [current_extruder]");
    print.set("enable_pressure_advance", "1");
    print.set("pressure_advance", "0.04");
    GCodeComposer composer;
    ready_for_layers(composer);
    EXPECT_EQ(composer.change_extruder(0, 0.2, false),
              "M117 start 0\nM900 K0.04; Override pressure advance value\n");
    EXPECT_EQ(composer.writer.current_extruder()->id(), 0u);
    // The tool in use: nothing.
    EXPECT_EQ(composer.change_extruder(0, 0.4, false), "");
}

TEST_F(LayerRoadExport, AnEmptyPrintFailsTheExport) {
    TestPrint empty;
    EXPECT_THROW(export_to(empty, "empty.gcode"), SlicingError);
}

} // namespace
} // namespace Plyvex::export_test
