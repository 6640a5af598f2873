/*
 * Checks how an object's layers are paired with its support layers by height, and how the lists of
 * several objects merge into one ascending list of heights for the print. An unprintable first
 * layer raises an exception that carries the object's id, and merging collects these over the
 * objects before it throws. Gaps between layers only lead to a warning, which the tests read back
 * from the GCodeExport entry of the step table. They therefore mark that step as started before
 * they list the layers.
 */
#include "engine/gcode/LayersToPrint.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <gmock/gmock.h>

namespace Plyvex::export_test {
namespace {

using testing::HasSubstr;

// An object whose layers and support layers all print.
PrintObject* printing_object(TestPrint& print, const std::vector<double>& heights,
                             const std::vector<double>& supports = {}) {
    return print.add_printing_object("part", heights, 1, supports);
}

TEST(LayersToPrint, PairsLayersWithSupportByHeight) {
    TestPrint print;
    const PrintObject* apart = printing_object(print, {0.2}, {0.25});
    const auto list = list_object_layers(*apart);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].object_layer && !list[0].support_layer);
    EXPECT_TRUE(!list[1].object_layer && list[1].support_layer);

    // Heights 0.05 apart stayed two entries above; 0.2 and 0.20005 share one, which prints at
    // their mean, (0.2 + 0.20005) / 2 = 0.200025.
    const PrintObject* together = printing_object(print, {0.2, 0.4}, {0.20005});
    const auto paired = list_object_layers(*together);
    ASSERT_EQ(paired.size(), 2u);
    EXPECT_TRUE(paired[0].object_layer && paired[0].support_layer);
    EXPECT_DOUBLE_EQ(paired[0].print_z(), 0.200025);
    EXPECT_EQ(paired[1].layer(), together->layers()[1]);

    // An object without layers gives an empty list, not the error for an empty initial layer.
    EXPECT_TRUE(list_object_layers(*print.add_object("nothing", {}, 1)).empty());
}

TEST(LayersToPrint, AnEmptyFirstLayerNamesItsObject) {
    TestPrint print;
    // Unlike printing_object, add_object leaves the layers without extrusions. Only the layer at
    // 0.4 gets some here, so the one at 0.2 exists but prints nothing.
    PrintObject* object = print.add_object("hollow", {0.2, 0.4}, 1, {0.2});
    TestPrint::extrude_in(object->layers()[1]);
    try {
        list_object_layers(*object);
        FAIL() << "no error";
    } catch (const SlicingError& error) {
        EXPECT_EQ(error.object_id(), object->id());
        EXPECT_THAT(error.what(), HasSubstr("empty initial layer"));
    }
}

TEST(LayersToPrint, GapsBecomeOneWarningOfAtMostFiveLines) {
    TestPrint print;
    print.mark_step_started(PrintStep::GCodeExport);
    std::vector<PrintBase::SlicingStatus> reports;
    print.set_status_callback(
        [&](const PrintBase::SlicingStatus& status) { reports.push_back(status); });
    // Seven gaps: every second height is missing.
    std::vector<double> heights;
    // Gives 0.2, 0.6, 1.0 and so on up to 3.0. With the height of 0.2 set below, the layer at 0.6
    // starts at 0.4 and leaves 0.2 mm empty above the one at 0.2.
    for (int i = 0; i < 8; ++i)
        heights.push_back(0.2 + 0.4 * i);
    PrintObject* object = printing_object(print, heights);
    object->config().support_top_z_distance.value = 0;
    for (Layer* layer : object->layers())
        layer->height = 0.2;
    // Gaps are reported but drop nothing: the eight layers are still listed.
    EXPECT_EQ(list_object_layers(*object).size(), 8u);

    const auto& warnings = print.step_table().entry(PrintStep::GCodeExport).warnings;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, 1);
    EXPECT_EQ(warnings[0].message_id, 3);
    const auto lines = lines_of(warnings[0].message);
    // Five gap lines, the object's name and the closing hint make seven lines, so two of the seven
    // gaps get no line of their own.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Object can't be printed for empty layer between 0.2 and 0.6.");
    EXPECT_EQ(lines[5], "Object: part");
    EXPECT_EQ(lines[6], "Maybe parts of the object at these height are too thin, or the object "
                        "has faulty mesh");
    EXPECT_FALSE(reports.empty());

    // Layers that follow each other closely warn about nothing.
    TestPrint dense;
    dense.mark_step_started(PrintStep::GCodeExport);
    printing_object(dense, {0.2, 0.4, 0.6});
    EXPECT_TRUE(dense.step_table().entry(PrintStep::GCodeExport).warnings.empty());
}

// One layer missing between two object layers is a gap; above support the object keeps
// the support's top distance (0.2 mm as it ships).
TEST(LayersToPrint, OneMissingLayerIsAGapUnlessSupportIsBelow) {
    // With layers 0.2 mm high, the layer at 0.6 starts at 0.4, which is 0.2 above the object layer
    // below, and warns. The layer at 0.8 starts at 0.6, also 0.2 above the support at 0.4, but
    // that is just the top distance and passes.
    const struct {
        const char* name;
        std::vector<double> layers, supports;
        bool gap;
    } cases[] = {
        {"object on object", {0.2, 0.6}, {}, true},
        {"object on support", {0.2, 0.8}, {0.4}, false},
        {"layers that follow each other", {0.2, 0.4}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrint print;
        print.mark_step_started(PrintStep::GCodeExport);
        PrintObject* object = printing_object(print, c.layers, c.supports);
        for (Layer* layer : object->layers())
            layer->height = 0.2;
        list_object_layers(*object);
        const auto& warnings = print.step_table().entry(PrintStep::GCodeExport).warnings;
        ASSERT_EQ(warnings.size(), c.gap ? 1u : 0u);
        if (c.gap) {
            EXPECT_THAT(warnings[0].message,
                        HasSubstr("Object can't be printed for empty layer between 0.2 and 0.6."));
        }
    }
}

TEST(LayersToPrint, MergesHeightsOfAllObjects) {
    TestPrint print;
    printing_object(print, {0.2, 0.6});
    printing_object(print, {0.20008});
    printing_object(print, {0.20016, 0.4});
    const auto heights = merge_print_layers(print);
    ASSERT_EQ(heights.size(), 4u);
    // 0.2 and 0.20008 merge into their mean. 0.20016 is as close to 0.20008 but 0.00016 away from
    // 0.2, so it opens a height of its own: closeness does not chain.
    EXPECT_DOUBLE_EQ(heights[0].print_z, 0.20004);
    EXPECT_DOUBLE_EQ(heights[1].print_z, 0.20016);
    EXPECT_DOUBLE_EQ(heights[2].print_z, 0.4);
    // One slot per object; the objects without a layer there have empty slots.
    for (const PrintZLayers& h : heights)
        ASSERT_EQ(h.layers.size(), 3u);
    EXPECT_TRUE(heights[0].layers[0].object && heights[0].layers[1].object &&
                !heights[0].layers[2].object);
    EXPECT_TRUE(!heights[1].layers[0].object && heights[1].layers[2].object);
    // The 0.6 of the first object sorts behind the 0.4 of the third; heights rise through the list
    // while the slots keep the order of the objects.
    EXPECT_EQ(heights[3].layers[0].object_layer, print.objects()[0]->layers()[1]);
}

TEST(LayersToPrint, MergingReportsEveryFailingObject) {
    TestPrint print;
    const PrintObject* first = print.add_object("a", {0.2}, 1);
    printing_object(print, {0.2});
    const PrintObject* third = print.add_object("c", {0.2}, 1);
    try {
        merge_print_layers(print);
        FAIL() << "no error";
    } catch (const SlicingErrors& errors) {
        // The printable object between the two failing ones adds no error, and the first failure
        // does not keep the third object from being examined.
        ASSERT_EQ(errors.errors().size(), 2u);
        EXPECT_EQ(errors.errors()[0].object_id(), first->id());
        EXPECT_EQ(errors.errors()[1].object_id(), third->id());
    }
}

} // namespace
} // namespace Plyvex::export_test
