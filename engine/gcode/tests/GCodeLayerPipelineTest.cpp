/*
 * Tests how layers become text in the output, first one layer at a time and then through the whole
 * pipeline. LayerOutput feeds write_layer_output with a clock and a volume it controls, so the
 * flow and the nozzle temperature that follows from it can be worked out by hand. LayerRuns
 * installs a layer processor that prints what it was given, so the file shows the order, grouping
 * and flags of the calls. The same print then goes through the serial and the parallel way, which
 * must agree byte for byte, and through runs that fail.
 */
#include "engine/gcode/ExportAnalyser.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/macro/PlaceholderParser.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <gmock/gmock.h>
#include <tbb/task_arena.h>

namespace Plyvex::export_test {
namespace {

// Time and volume as the test sets them.
class ClockAnalyser : public ExportAnalyser {
public:
    void start(const Print&, const std::string&, bool) override {}
    void analyse(std::string_view) override {}
    bool printable() const override { return true; }
    void mark_unprintable(const std::string&, unsigned) override {}
    void finish(int, bool, float, float) override {}
    ExportAnalysisTotals totals() const override { return {}; }
    void publish(const std::string&, std::optional<bool>) override {}
    // A flow rate comes from the change in time and volume between two layers, so a test picks a
    // rate by choosing both numbers for each call.
    float elapsed_time() override { return time; }
    double extruded_volume() const override { return volume; }

    float time = 0;
    double volume = 0;
};

class LayerOutput : public ExportTest {
protected:
    // The options are set before the writer is configured, because the writer takes its settings
    // from the print's configuration at that point.
    void SetUp() override {
        ExportTest::SetUp();
        print.set("material_flow_dependent_temperature", "1");
        print.set("nozzle_temperature", "205");
        composer.writer.configure_from_print(print.config());
        composer.writer.rebuild_extruders({0});
        // Points are flow in mm³/s and temperature: 0 gives 200 and 10 gives 220, so 5 gives 210.
        composer.flow_temperature_graph.parse("[[0,200],[10,220]]");
    }
    // The text written for one layer at the given clock.
    std::string layer(std::string text, float time, double volume) {
        analyser.time = time;
        analyser.volume = volume;
        std::filesystem::remove(scratch.path("layer.gcode")); // the stream creates it afresh
        GCodeOutputStream stream(scratch.path("layer.gcode"), &analyser);
        // first_output is a member rather than a local, so its state carries over from one call to
        // the next within a test.
        composer.write_layer_output(print, std::move(text), first_output, stream);
        // Closing comes before reading back, or buffered text could be missing from the result.
        stream.close();
        return read_file(scratch.path("layer.gcode"));
    }

    TestPrint print;
    GCodeComposer composer;
    ClockAnalyser analyser;
    bool first_output = true;
};

TEST_F(LayerOutput, TemperatureFollowsTheFlowOfTheLayerBefore) {
    // Never on a run's first text, even with flow to go by.
    EXPECT_EQ(layer("G1 X1\n", 10, 100), "G1 X1\n;TIME_ELAPSED:10.000000\n\n");
    // 50 mm³ in 10 s: 5 mm³/s, halfway up the graph.
    EXPECT_EQ(layer("G1 X2\n", 20, 150),
              "M104 S210.0 ; set nozzle temperature\nG1 X2\n;TIME_ELAPSED:20.000000\n\n");
    // The stored temperature has to follow the command just written, since it decides whether the
    // next layer needs one.
    EXPECT_EQ(composer.current_nozzle_temperature.load(), 210);
    // The same flow again: already there.
    EXPECT_EQ(layer("G1 X3\n", 30, 200), "G1 X3\n;TIME_ELAPSED:30.000000\n\n");
    // No time passed, or a volume that fell: no flow to judge by.
    EXPECT_EQ(layer("G1 X4\n", 30, 900), "G1 X4\n;TIME_ELAPSED:30.000000\n\n");
    // The clock moves on by 10 s but the volume drops from 900 to 10. Of the two empty layers
    // below, the first adds 50 mm³ in 10 s, which is 210 again and needs no command. The second
    // adds 940 mm³ in 10 s, or 94 mm³/s, past the graph's last point, so that point's 220 holds.
    EXPECT_EQ(layer("G1 X5\n", 40, 10), "G1 X5\n;TIME_ELAPSED:40.000000\n\n");
    // An empty layer gets no elapsed-time line.
    EXPECT_EQ(layer("", 50, 60), "");
    // A temperature command makes an empty text a written one.
    EXPECT_EQ(layer("", 60, 1000),
              "M104 S220.0 ; set nozzle temperature\n;TIME_ELAPSED:60.000000\n\n");
}

TEST_F(LayerOutput, NoTemperatureWhenTheOptionIsOffOrMultiColour) {
    // Uses up the first text, which never gets a temperature, so that the next calls can only lack
    // one because of the settings.
    layer("G1 X1\n", 10, 100);
    print.set_multi_colour(true);
    EXPECT_EQ(layer("G1 X2\n", 20, 150), "G1 X2\n;TIME_ELAPSED:20.000000\n\n");
    // Back to one colour, so that the option alone is tested next. Both calls run at 5 mm³/s,
    // which would otherwise ask for 210.
    print.set_multi_colour(false);
    print.set("material_flow_dependent_temperature", "0");
    EXPECT_EQ(layer("G1 X2\n", 30, 200), "G1 X2\n;TIME_ELAPSED:30.000000\n\n");
}

// The infills of the groups in their order.
std::vector<const ExtrusionEntity*> grouped_infills(const ToolpathsByExtruder& groups) {
    // Collects addresses, not copies, so two groupings compare equal only if they hold the very
    // same extrusions in the same order.
    std::vector<const ExtrusionEntity*> infills;
    for (const auto& [extruder, records] : groups)
        for (const ObjectToolpaths& record : records)
            for (const IslandToolpaths& island : record.islands)
                for (const RegionToolpaths& region : island.regions)
                    infills.insert(infills.end(), region.infills.begin(), region.infills.end());
    return infills;
}

// Three objects with layers; each layer's text names its height and objects.
class LayerRuns : public ExportTest {
protected:
    // Both callbacks capture this fixture, so the processor, which is installed statically, must
    // be taken out again in TearDown.
    void SetUp() override {
        ExportTest::SetUp();
        GCodeComposer::install_layer_processor(
            [this](GCodeComposer& composer, const Print& print,
                   const std::vector<ObjectLayerRef>& layers, const LayerToolSet& tools, bool last,
                   const std::vector<const PrintInstance*>* ordering, size_t instance,
                   bool tool_changed) {
                LayerResult result;
                // The extrusions grouped ahead must be this height's own.
                const bool own_groups =
                    composer.toolpaths_ahead &&
                    grouped_infills(*composer.toolpaths_ahead) ==
                        grouped_infills(group_toolpaths_by_extruder(print, layers, tools));
                // A wrong grouping is written into the text instead of asserted here, so it shows
                // up as a changed line in the comparisons.
                std::string text = own_groups ? "; layer" : "; layer grouped elsewhere";
                for (const ObjectLayerRef& ref : layers)
                    text += ref.object ? " " + std::to_string(ref.print_z()) : " -";
                text += ordering ? " all" : " copy " + std::to_string(instance);
                text += (last ? " last" : "") + std::string(tool_changed ? " changed" : "");
                if (throw_at && layers.front().print_z() > *throw_at)
                    throw SlicingError("too thin", 9);
                // The marker after the semicolon is for later stages and must be gone from the
                // file, where the tests expect "G1 X1 F600".
                result.gcode = text + "\nG1 X1 F600;_EXTRUDE_SET_SPEED\n";
                result.cooling_flush = true;
                return result;
            });
        print.set_status_callback(
            [this](const PrintBase::SlicingStatus& status) { statuses.push_back(status.text); });
        // The objects get 20, 25 and 30 layers, with heights 0.00002 mm apart from object to
        // object. That is close enough to be merged, so the first print layer holds 0.2, 0.20002
        // and 0.20004, and there are 30 in all.
        for (int o = 0; o < 3; ++o) {
            std::vector<double> heights;
            for (int i = 1; i <= 20 + 5 * o; ++i)
                heights.push_back(0.2 * i + 0.00002 * o);
            print.add_object("o" + std::to_string(o), heights, 1);
        }
        for (const PrintObject* object : print.objects())
            for (Layer* layer : object->layers()) {
                // Gives each layer an extrusion of its own; without any, the two groupings would
                // both be empty and always compare equal.
                ExtrusionPath path(ExtrusionRole::SparseInfill);
                layer->add_region(&region)->fills.append_moved(path);
            }
    }
    void TearDown() override {
        GCodeComposer::install_layer_processor(nullptr);
        ExportTest::TearDown();
    }
    // Runs the whole print with a fresh composer, so no state of an earlier run can hide a
    // difference between the ways.
    std::string all_layers(int threads, bool serial) {
        GCodeComposer composer;
        composer.config.apply_all(print.full(), true);
        composer.serial_layers = serial;
        {
            std::filesystem::remove(scratch.path("layers.gcode")); // created afresh
            GCodeOutputStream stream(scratch.path("layers.gcode"), nullptr);
            // The arena caps the number of threads at work, which lets one machine try the
            // parallel pipeline with one thread and with eight.
            tbb::task_arena arena(threads);
            arena.execute([&] {
                composer.run_layer_pipeline(print, ToolChangePlan(print, NO_EXTRUDER, false), {},
                                            merge_print_layers(print), stream);
            });
            stream.close();
        }
        return read_file(scratch.path("layers.gcode"));
    }

    // The tool plan reads each layer's filaments from its region.
    PrintRegion region{PrintRegionConfig(), 0};
    // Declared after region, so it is destroyed first, while the region its layers point to still
    // exists.
    TestPrint print;
    std::vector<std::string> statuses;
    std::optional<double> throw_at;
};

TEST_F(LayerRuns, AllObjectsGiveTheSameBytesOnEveryRoad) {
    const std::string serial = all_layers(1, true);
    const auto lines = lines_of(serial);
    // The fan of the bed layer once, since every layer here counts as the first.
    ASSERT_EQ(lines.size(), 1 + 30u * 4);
    EXPECT_THAT(lines[0], testing::StartsWith("M106 S0"));
    EXPECT_EQ(lines[1], "; layer 0.200000 0.200020 0.200040 all");
    EXPECT_EQ(lines[2], "G1 X1 F600");
    EXPECT_EQ(lines[3], ";TIME_ELAPSED:0.000000");
    EXPECT_EQ(lines[1 + 29 * 4], "; layer - - 6.000040 all last");
    // Checked before the other runs, which add their own messages to the same list.
    EXPECT_EQ(statuses.size(), 30u);
    EXPECT_EQ(statuses[4], "Generating G-code: layer 5");
    EXPECT_EQ(all_layers(1, false), serial);
    EXPECT_EQ(all_layers(8, false), serial);
}

TEST_F(LayerRuns, OneObjectRunsForItsInstance) {
    GCodeComposer composer;
    composer.config.apply_all(print.full(), true);
    {
        GCodeOutputStream stream(scratch.path("object.gcode"), nullptr);
        PrintObject& object = *print.objects()[1];
        // Instance 3 and the tool change flag are passed through unchanged and should come back as
        // "copy 3" and "changed" on each layer.
        composer.run_object_pipeline(print, ToolChangePlan::for_object(object, NO_EXTRUDER, false),
                                     list_object_layers(object), 3, stream, true);
        stream.close();
    }
    const auto lines = lines_of(read_file(scratch.path("object.gcode")));
    ASSERT_EQ(lines.size(), 1 + 25u * 4);
    EXPECT_EQ(lines[1], "; layer 0.200020 copy 3 changed");
    EXPECT_EQ(lines[1 + 24 * 4], "; layer 5.000020 copy 3 last changed");
}

TEST_F(LayerRuns, FailuresStopTheRunWithTheirType) {
    // The limit is exclusive: the layer at 1.0 passes and the one at about 1.2 is the first to
    // throw, with several layers possibly in work at once.
    throw_at = 1.0;
    EXPECT_THROW(all_layers(8, false), SlicingError);
    // Without this the next run could end with SlicingError, and the cancellation would not be
    // tested.
    throw_at.reset();

    print.cancel();
    EXPECT_THROW(all_layers(8, false), CanceledException);
}

TEST_F(LayerRuns, FailedTemplatesStopTheRun) {
    GCodeComposer composer;
    composer.config.apply_all(print.full(), true);
    // Plants the failure in the composer beforehand, so the run must look at the recorded failures
    // and not only at exceptions from its own templates.
    composer.templates.failed_templates.emplace("layer_change_gcode", "syntax error");
    GCodeOutputStream stream(scratch.path("failed.gcode"), nullptr);
    EXPECT_THROW(composer.run_layer_pipeline(print, ToolChangePlan(print, NO_EXTRUDER, false), {},
                                             merge_print_layers(print), stream),
                 PlaceholderParserError);

    stream.close();
}

} // namespace
} // namespace Plyvex::export_test
