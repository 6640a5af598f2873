// A rich slice input written as a baseline and compared with itself, and the
// document's layout where readers outside rely on it.

#include "baseline/tests/BaselineFixture.hpp"

#include "baseline/BaselineFiles.hpp"

#include <gtest/gtest.h>

namespace {

TEST(BaselineRoundTrip, RichInputGeneratedThenComparedMatchesAndPrintsNothing) {
    baseline_test::BaselineFolders folders;
    baseline_test::SliceInput input;
    kvbaseline::BaselineTarnInput baseline("rich");
    input.give_to(baseline);
    ASSERT_TRUE(baseline.generate());
    const std::string path = kvbaseline::versioned_file_path(folders.baselines(), "rich", 1);
    ASSERT_TRUE(std::filesystem::exists(path));

    baseline_test::StdoutLines lines;
    EXPECT_TRUE(baseline.compare());
    EXPECT_EQ(lines.take(), std::vector<std::string>{});
    // A successful road writes nothing for the host's test suite to read.
    EXPECT_FALSE(std::filesystem::exists(folders.errors() + "/result.errtxt"));

    // Update appends the next version; compare then reads that one.
    ASSERT_TRUE(baseline.update());
    EXPECT_EQ(kvbaseline::latest_version(folders.baselines(), "rich"), 2);
    baseline_test::StdoutLines again;
    EXPECT_TRUE(baseline.compare());
    EXPECT_EQ(again.take(), std::vector<std::string>{});
}

TEST(BaselineRoundTrip, DocumentLayoutKeepsTheRecordedForms) {
    baseline_test::SliceInput input;
    input.config.set_from_text("software_version", "9.9");
    kvbaseline::BaselineTarnInput baseline("layout");
    input.give_to(baseline);
    kvbaseline::Json document;
    baseline.build_document(document);
    const kvbaseline::Json& slicer = document.at("slicer");

    const kvbaseline::Json& options = slicer.at("dynamic_print_config");
    std::vector<std::string> keys;
    for (const auto& element : options)
        keys.push_back(element.at("key").get<std::string>());
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "software_version"), 0);

    const kvbaseline::Json& object = slicer.at("model").at("object").at(0);
    EXPECT_EQ(object.at("input_file"), "bracket.stl");
    EXPECT_EQ(object.at("volume").at(0).at("source").at("input_file"), "bracket.stl");
    const kvbaseline::Json& shape = object.at("volume").at(1).at("emboss_shape");
    EXPECT_EQ(shape.at("svg_file").at("path"), "logo.svg");
    EXPECT_EQ(shape.at("svg_file").at("file_data"), "<svg/>");
    EXPECT_EQ(shape.at("svg_file").at("nsvgimage").at("shape").size(), 2u);
    EXPECT_EQ(object.at("volume").at(0).at("text_configuration"), kvbaseline::Json::object());
    EXPECT_EQ(object.at("sla_drain_holes").at(0).at("steps"), 32);
    // Single precision widened: 0.1f is recorded as the double it is.
    EXPECT_EQ(object.at("volume").at(0).at("cut_info").at("radius_tolerance").get<double>(),
              0.10000000149011612);
    // One [triangle, offset, paint] record per painted facet, the paint as
    // the facet's hex text.
    const kvbaseline::Json& painted = object.at("volume").at(0).at("supported_facets");
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted.at(1).at(0), 3);
    EXPECT_EQ(painted.at(0).at(2), "4");
    EXPECT_EQ(painted.at(1).at(2), "1C");
    // Placements with their translation.
    EXPECT_EQ(object.at("instance").at(0).at("transformation").size(), 12u);
    EXPECT_EQ(object.at("instance").at(0).at("transformation").at(3), 100.);
    EXPECT_EQ(object.at("volume").at(1).at("mesh").at("its").at("indices").size(), 12u);
    EXPECT_EQ(slicer.at("thumbnail").at(0).at("pixels"), "TODO");

    kvbaseline::BaselineTarnInput empty("empty");
    Plyvex::Model no_objects;
    input.give_to(empty);
    empty.set_input_model(&no_objects);
    empty.build_document(document);
    EXPECT_EQ(document.at("slicer").at("model"),
              (kvbaseline::Json{{"material", kvbaseline::Json::array()},
                                {"object", kvbaseline::Json::array()}}));
}

} // namespace
