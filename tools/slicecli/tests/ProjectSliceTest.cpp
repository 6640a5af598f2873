// Project files given to slicecli: one written by our project writer with two
// plates, and one another application wrote; each slices to G-code that gpx
// accepts, alike on one and eight threads.

#include "engine/format/tests/ProjectPackage.hpp"
#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SliceCliRun.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace project_consumers = Plyvex::gcode_consumers;

// A closed box of `size` mm standing on z = 0 with its corner at the origin.
Plyvex::TriangleMesh project_slice_box(float size) {
    Plyvex::IndexedMesh its;
    for (int i = 0; i < 8; ++i)
        its.vertices.emplace_back(i & 1 ? size : 0.f, i & 2 ? size : 0.f, i & 4 ? size : 0.f);
    its.indices = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return Plyvex::TriangleMesh(std::move(its));
}

// Two boxes, each on a plate of its own, in split files as our writer makes them.
void write_two_plate_project(const std::string& path) {
    Plyvex::Model model;
    for (int i = 0; i < 2; ++i) {
        Plyvex::ModelObject* object = model.add_object();
        object->name = "Box" + std::to_string(i + 1);
        object->add_volume(project_slice_box(8.f));
        object->add_instance()->transformation.set_offset(Plyvex::Vec3d(80. + 40. * i, 90., 0.));
    }
    Plyvex::_ZNS_3MF_Exporter exporter;
    exporter.production_ext = true;
    exporter.m_split_model = true;
    ASSERT_TRUE(
        Plyvex::project_test::write_package(path, exporter, [&](Plyvex::ZipArchive& archive) {
            std::map<const Plyvex::ModelObject*, Plyvex::ExportObjectData> objects;
            std::string plates = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n";
            for (int plate = 1; plate <= 2; ++plate)
                plates += "<plate><metadata key=\"plater_id\" value=\"" + std::to_string(plate) +
                          "\"/><metadata key=\"plater_name\" value=\"Plate " +
                          std::to_string(plate) + "\"/></plate>\n";
            plates += "</config>\n";
            return exporter._add_model_file_to_archive("", archive, model, objects, nullptr,
                                                       nullptr) &&
                   Plyvex::zip_writer_add_entry(&archive, "Metadata/model_settings.config", plates);
        }));
}

void expect_project_slices(const std::string& project, testing_support::ScratchDir& scratch) {
    const slicecli_testing::SliceCliRun one =
        slicecli_testing::slice_cli_slice("'" + project + "'", scratch.path("one.gcode"), 1);
    ASSERT_EQ(one.status, 0) << one.output;
    const slicecli_testing::SliceCliRun eight =
        slicecli_testing::slice_cli_slice("'" + project + "'", scratch.path("eight.gcode"), 8);
    ASSERT_EQ(eight.status, 0) << eight.output;
    EXPECT_EQ(project_consumers::without_stamp(one.gcode),
              project_consumers::without_stamp(eight.gcode))
        << project_consumers::first_difference(one.gcode, eight.gcode);
    EXPECT_NE(one.gcode.find("G1 "), std::string::npos);
    if (std::filesystem::exists(project_consumers::gpx_path))
        project_consumers::expect_gpx_accepts(scratch.path("one.gcode"));
    else
        GTEST_SKIP() << "gpx is not installed";
}

TEST(SliceCliProject, TwoPlateProjectOfOurWriterSlices) {
    testing_support::ScratchDir scratch;
    const std::string project = scratch.path("two plates.3mf");
    write_two_plate_project(project);
    expect_project_slices(project, scratch);
}

TEST(SliceCliForeignProject, CubeOfAnotherApplicationSlices) {
    // A box as another application writes it: the core schema only, no
    // settings; its build item places it on the bed at half size.
    const std::string foreign = "/usr/share/assimp/models/3MF/box.3mf";
    if (!std::filesystem::exists(foreign))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    testing_support::ScratchDir scratch;
    std::string model;
    {
        Plyvex::ZipArchive in;
        ASSERT_TRUE(Plyvex::zip_reader_open(&in, foreign));
        const auto index = Plyvex::zip_locate_entry(&in, "3D/3dmodel.model");
        ASSERT_TRUE(index.has_value());
        model = Plyvex::zip_extract_to_memory(&in, *index);
        Plyvex::zip_reader_close(&in);
    }
    const std::string item = "<item objectid=\"1\" />";
    ASSERT_NE(model.find(item), std::string::npos);
    model.replace(model.find(item), item.size(),
                  "<item objectid=\"1\" transform=\"0.5 0 0 0 0.5 0 0 0 0.5 100 100 0\" />");
    const std::string project = scratch.path("box.3mf");
    Plyvex::ZipArchive out;
    ASSERT_TRUE(Plyvex::zip_writer_open(&out, project));
    ASSERT_TRUE(Plyvex::zip_writer_add_entry(&out, "[Content_Types].xml",
                                             Plyvex::project_test::content_types_text()));
    ASSERT_TRUE(Plyvex::zip_writer_add_entry(
        &out, "_rels/.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
        "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\" />"
        "</Relationships>"));
    ASSERT_TRUE(Plyvex::zip_writer_add_entry(&out, "3D/3dmodel.model", model));
    ASSERT_TRUE(Plyvex::zip_writer_close(&out));
    expect_project_slices(project, scratch);
}

TEST(SliceCliProject, UnreadableProjectFailsAndSettingsAreRefused) {
    testing_support::ScratchDir scratch;
    const std::string broken = scratch.path("broken.3mf");
    { std::ofstream(broken) << "not a zip"; }
    const slicecli_testing::SliceCliRun run = slicecli_testing::slice_cli_run(
        "'" + broken + "' --quiet -o '" + scratch.path("b.gcode") + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Could not read the project"), std::string::npos) << run.output;

    const std::string project = scratch.path("p.3mf");
    write_two_plate_project(project);
    const slicecli_testing::SliceCliRun set = slicecli_testing::slice_cli_run(
        "'" + project + "' --quiet --set layer_height=0.3 -o '" + scratch.path("s.gcode") + "'");
    EXPECT_NE(set.status, 0);
    EXPECT_NE(set.output.find("--set is not taken with a .3mf input"), std::string::npos)
        << set.output;
}

} // namespace
