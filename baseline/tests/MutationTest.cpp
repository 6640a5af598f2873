// One field of a stored baseline changed at a time: each gives its exact
// line on standard output and the five block banners in "result.errtxt".

#include "baseline/tests/BaselineFixture.hpp"

#include "baseline/BaselineFiles.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using kvbaseline::Json;

// The pointer text is borrowed, so whatever holds it must outlive the row. An absent value and a
// JSON null differ: std::nullopt removes the member, while nullptr becomes a stored null.
struct MutationRow {
    const char* pointer;
    // No value: the member is removed.
    std::optional<Json> value;
    // Empty: the comparison still matches.
    std::string line;
};

// The index of an option in the stored configuration array.
std::string mutation_option_pointer(const Json& document, const std::string& key) {
    const Json& options = document.at("slicer").at("dynamic_print_config");
    // Options are stored as an array of objects with a key, so the position has to be searched
    // for. An option at index 12 gives "/slicer/dynamic_print_config/12/value".
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].at("key") == key)
            return "/slicer/dynamic_print_config/" + std::to_string(i) + "/value";
    return "";
}

// The input stays the same throughout, and only the stored file varies. The document is built once
// in memory, and each row writes an altered copy to the path that compare() reads, so any reported
// difference comes from that row's single change.
TEST(BaselineMutation, EachChangedFieldGivesItsLineAndTheFiveBanners) {
    baseline_test::BaselineFolders folders;
    baseline_test::SliceInput input;
    input.temp.plate_origin = Plyvex::Vec3d(10, 20, 0);
    kvbaseline::BaselineTarnInput baseline("mutated");
    input.give_to(baseline);
    Json original;
    baseline.build_document(original);
    // Version 1 of the name "mutated". Each row overwrites this one file.
    const std::string path = kvbaseline::versioned_file_path(folders.baselines(), "mutated", 1);

    // The rows cover three kinds of outcome. Values can differ, as with plate 3 against 2. Types
    // can differ even when the numbers agree: 2.0 is rejected for the integral 2. Some differences
    // still match: 257 is 0x101, whose low 8 bits are 1, the entity's value, while 258 leaves 2
    // and is reported.
    const std::vector<MutationRow> rows = {
        {"/slicer/model/object/0/name", Json("other"),
         "error:model->object->nameThe baseline value is other while the entity value is bracket"},
        {"/slicer/model/object/0/module_name", std::nullopt,
         "error:model->object->module_nameThe baseline does NOT have object named module_name "
         "while the object does"},
        {"/slicer/model/object/0/input_file", Json("x.stl"),
         "error:model->object->input_fileThe baseline value is x.stl while the object value is "
         "C:\\models\\bracket.stl"},
        {"/slicer/temp_param/plate_index", Json(3),
         "error:temp_param->plate_indexThe baseline value is 3 while the entity value is 2"},
        // Within 1e-6 passes; 1e-6 itself does not.
        {"/slicer/temp_param/plate_origin/2", Json(5e-7), ""},
        {"/slicer/temp_param/plate_origin/2", Json(1e-6),
         "error:temp_param->plate_originThe baseline value is [10.000000, 20.000000, 0.000001 ] "
         "while the object value is [10.000000, 20.000000, 0.000000]"},
        {"/slicer/temp_param/extruder_count", Json(2.0),
         "error:temp_param->extruder_countThe baseline type is 'float' while the entity type is "
         "'integral'"},
        {"/slicer/temp_param/extruder_count", Json(1e300),
         "error:temp_param->extruder_countThe baseline type is 'float' while the entity type is "
         "'integral'"},
        {"/slicer/calib_param/print_numbers", Json(false),
         "error:calib_param->print_numbersThe baseline value is 0 while the entity value is 1"},
        {"/slicer/calib_param/CalibMode", Json(7.0),
         "error:calib_param->CalibModeThe baseline type is 'float' while the entity type is "
         "'enum'"},
        // Only the low 8 bits of a small enumeration count.
        {"/slicer/model/object/0/instance/1/print_volume_state", Json(257), ""},
        {"/slicer/model/object/0/instance/1/print_volume_state", Json(258),
         "error:model->object->instance->print_volume_stateThe baseline value is 2 while the "
         "entity value is 1"},
        {"/slicer/model/object/0/volume/0/supported_facets/0/2", Json(true),
         "error:model->object->volume->supported_facetsThe baseline support_facet is 0, 0, 1 "
         "while the group size is 0, 0, 4"},
        {"/slicer/model/object/0/volume/1/text_configuration/text", Json("Other"),
         "error:model->object->volume->text_configuration->textThe baseline value is Other "
         "while the entity value is Plyvex"},
        {"/slicer/model/object/0/volume/1/emboss_shape/projection/depth", Json(3.0),
         "error:model->object->volume->emboss_shape->projection->depthThe baseline value is "
         "3.000000 while the entity value is 2.500000"},
        {"/slicer/model/object/0/layer_config_ranges/0/key/1", Json(4.5),
         "error:model->object->layer_config_rangesThe baseline value is 4.500000 while the "
         "entity value is 4.000000"},
        {"/slicer/model/object/0/sla_support_points/0/head_front_radius", Json(0.5),
         "error:model->object->sla_support_points->head_front_radiusThe baseline value is "
         "0.500000 while the entity value is 0.400000"},
        // Floating numbers beyond the entity's range are mismatches, not conversions.
        {"/slicer/model/object/0/volume_ids/0", Json(1e20),
         "error:model->object->volume_idsThe baseline value is 100000000000000000000.000000 "
         "while the entity value is 11"},
        {"/slicer/model/object/0/volume/1/emboss_shape/final_shape/expolygon/0/contour/points/1/0",
         Json(1e300),
         "error:model->object->volume->emboss_shape->final_shape->expolygon->contour->points"
         "The baseline value is [ null, 0 ] while the object value is [1000, 0)"},
        {"/slicer/model/object/0/instance", Json::object(),
         "error:model->object->instanceThe baseline is not an array while the entity group is."},
        {"/slicer/model/material", Json::object(),
         "error:model->materialThe baseline is not an map while the entity map is."},
        {"/slicer/model/object/0/layer_config_ranges/1/value", nullptr,
         "error:model->object->layer_config_rangesThe baseline map has not entity at index1"},
        {"/slicer/thumbnail/0/width", Json(5),
         "error:thumbnail->widthThe baseline value is 5 while the entity value is 4"},
        {"/slicer/model/object/0/volume/0/object", Json("x"),
         "error:model->object->volume->objectThe baseline value is x while the entity value is "
         "TODO"},
    };
    const std::string option = mutation_option_pointer(original, "wall_loops");
    // An empty JSON pointer addresses the whole document, so an option that was not found would
    // replace everything with "5" instead of changing one value.
    ASSERT_FALSE(option.empty());
    std::vector<MutationRow> all = rows;
    // The row borrows the characters of `option`, which therefore has to stay alive and unchanged
    // until the loop ends.
    all.push_back(
        {option.c_str(), Json("5"),
         "error:dynamic_print_config->wall_loopsThe baseline value is 5 while the entity value "
         "is 3"});

    for (const MutationRow& row : all) {
        SCOPED_TRACE(std::string(row.pointer) + " -> " +
                     (row.value ? row.value->dump() : std::string("removed")));
        // Starts from a fresh copy, so changes do not add up from row to row.
        Json changed = original;
        const Json::json_pointer pointer(row.pointer);
        // A removal goes through the parent: for ".../0/module_name" the parent is object 0 and
        // the last token is the key to erase. Erasing by key works on JSON objects only, so a
        // removal row must not name an array element.
        if (row.value)
            changed[pointer] = *row.value;
        else
            changed[pointer.parent_pointer()].erase(pointer.back());
        // Makes sure that the report read below was written by this row's comparison. Removing a
        // file that does not exist is no error, which covers the first row.
        std::filesystem::remove(folders.errors() + "/result.errtxt");
        ASSERT_TRUE(kvbaseline::write_baseline_file(path, changed));

        baseline_test::StdoutLines lines;
        const bool equal = baseline.compare();
        // The capture ends before the first check, so that a failure message reaches the console
        // and does not mix with the compared lines.
        const std::vector<std::string> printed = lines.take();
        if (row.line.empty()) {
            EXPECT_TRUE(equal);
            // The streamed part is evaluated only when the check fails, and then there is at least
            // one line, so front() is valid.
            EXPECT_TRUE(printed.empty()) << printed.front();
            continue;
        }
        EXPECT_FALSE(equal);
        // Compares the whole list, so an extra line fails the row just as a wrong one does.
        EXPECT_EQ(printed, std::vector<std::string>{row.line});
        // The report keeps the banners and, under the block that differed,
        // the path line of its last report.
        const std::string report = folders.report();
        // Keeps the text before the message, for example "error:temp_param->plate_index".
        const std::string where = row.line.substr(0, row.line.find("The baseline"));
        size_t at = 0;
        for (const char* banner :
             {"CompareObject:\n", "_CompareBlockDynamicPrintConfig:\n", "_CompareBlockTempParam:\n",
              "_CompareBlockCalibParam:\n", "_CompareBlockThumbnail:\n"}) {
            // Each search starts where the previous banner was found, so the banners must appear
            // in this order. As no two are alike, there is no need to step past the last match.
            const size_t found = report.find(banner, at);
            ASSERT_NE(found, std::string::npos) << banner << " in\n" << report;
            at = found;
        }
        // The newline makes the path end there, so a longer path with the same beginning does not
        // count.
        EXPECT_NE(report.find(where + "\n"), std::string::npos) << report;
    }
    // The dump of the first failed comparison is kept.
    EXPECT_TRUE(std::filesystem::exists(
        kvbaseline::versioned_file_path(folders.errors(), "mutated_compare", 1)));
}

// The recorded input changed after the baseline was made: every change is
// reported once, under the key of what changed.
TEST(BaselineInputChange, EveryChangeIsReportedOnceWithItsKey) {
    // `line_start` is only the beginning of the expected line, which lets the transform row leave
    // out its printed matrices.
    struct Change {
        const char* what;
        std::function<void(baseline_test::SliceInput&)> apply;
        const char* line_start;
    };
    // The return type is spelled out because a deduced one would drop the reference, and the
    // changes would then be made to a copy of the volume.
    const auto part = [](baseline_test::SliceInput& input) -> Plyvex::ModelVolume& {
        return *input.model.objects.front()->volumes.front();
    };
    const Change changes[] = {
        {"placement moved by 1 mm",
         [](baseline_test::SliceInput& input) {
             Plyvex::ModelInstance& placed = *input.model.objects.front()->instances.front();
             // Only the offset changes, from (100, 90, 0) to (101, 90, 0); the rotation is kept.
             placed.transformation.set_offset(placed.transformation.get_offset() +
                                              Plyvex::Vec3d(1, 0, 0));
         },
         "error:model->object->instance->transformationThe baseline transform is "},
        {"one more facet in a colour already used",
         [&](baseline_test::SliceInput& input) {
             // The loop below paints facet 1 with the same "8" before the baseline is made, so the
             // baseline holds one facet and the changed input two.
             part(input).mmu_segmentation_facets.triangle_from_hex(2, "8");
         },
         "error:model->object->volume->mmu_segmentation_facetsThe baseline support_facets size "
         "is 1 while the group size is 2"},
        {"an enforcer turned blocker",
         [&](baseline_test::SliceInput& input) {
             // The same facets, the first one's state changed.
             Plyvex::FacetsAnnotation& facets = part(input).supported_facets;
             // Clears both painted facets, so facet 3 has to be painted again exactly as before.
             // Otherwise the number of facets would differ, and not just the state of facet 0.
             facets.reset();
             facets.triangle_from_hex(0, "8");
             facets.triangle_from_hex(3, "1C");
         },
         "error:model->object->volume->supported_facetsThe baseline support_facet is 0, 0, 4 "
         "while the group size is 0, 0, 8"},
        {"a changed option",
         [](baseline_test::SliceInput& input) {
             input.config.set_from_text("sparse_infill_density", "20%");
         },
         "error:dynamic_print_config->sparse_infill_densityThe baseline value is 15% while the "
         "entity value is 20%"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // New folders and a new input for each change, so that no earlier change or stored
        // baseline carries over.
        baseline_test::BaselineFolders folders;
        baseline_test::SliceInput input;
        part(input).mmu_segmentation_facets.triangle_from_hex(1, "8");
        kvbaseline::BaselineTarnInput baseline("changed");
        input.give_to(baseline);
        ASSERT_TRUE(baseline.generate());
        // Applied between generate() and compare() on the same baseline object. The input is not
        // handed over again, since the baseline still refers to it.
        change.apply(input);
        baseline_test::StdoutLines lines;
        EXPECT_FALSE(baseline.compare());
        const std::vector<std::string> printed = lines.take();
        // Stops the test if the count is not one, which also guarantees that front() below has a
        // line to return.
        ASSERT_EQ(printed.size(), 1u) << ::testing::PrintToString(printed);
        EXPECT_TRUE(printed.front().starts_with(change.line_start)) << printed.front();
    }
}

} // namespace
