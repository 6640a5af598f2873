// Project files given to slicecli: one written by our project writer with two
// plates, and one another application wrote; each slices to G-code that gpx
// accepts, alike on one and eight threads.

#include "engine/format/tests/ProjectPackage.hpp"
#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "testing/FileBytes.hpp"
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

// Two boxes, each on a plate of its own, in split files as our writer makes
// them; the first stands at (x, y), the second 40 mm to its right.
void write_two_plate_project(const std::string& path, double x = 80, double y = 90) {
    Plyvex::Model model;
    for (int i = 0; i < 2; ++i) {
        Plyvex::ModelObject* object = model.add_object();
        object->name = "Box" + std::to_string(i + 1);
        object->add_volume(project_slice_box(8.f));
        object->add_instance()->transformation.set_offset(Plyvex::Vec3d(x + 40. * i, y, 0.));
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

TEST(SliceCliProject, UnreadableProjectFailsNamingTheFile) {
    testing_support::ScratchDir scratch;
    const std::string broken = scratch.path("broken.3mf");
    { std::ofstream(broken) << "not a zip"; }
    const slicecli_testing::SliceCliRun run = slicecli_testing::slice_cli_run(
        "'" + broken + "' --quiet -o '" + scratch.path("b.gcode") + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Could not read the project"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Unable to open the file " + broken), std::string::npos)
        << run.output;
}

// A project made for another printer, its boxes around the origin: off the
// stock bed as it stands, sliced on the bed's middle with --centre, and with
// the command line's settings over its own. "X.3MF" is a project too.
TEST(SliceCliProject, CentredOnTheBedWithSettingsOverTheProjects) {
    testing_support::ScratchDir scratch;
    const std::string project = scratch.path("corner.3MF");
    write_two_plate_project(project, -30, -4);
    const slicecli_testing::SliceCliRun as_is = slicecli_testing::slice_cli_run(
        "'" + project + "' --quiet -o '" + scratch.path("as_is.gcode") + "'");
    EXPECT_EQ(as_is.status, 1) << as_is.output;
    EXPECT_NE(as_is.output.find("does not fit the printable area of the bed"), std::string::npos)
        << as_is.output;

    const std::string out = scratch.path("centred.gcode");
    const slicecli_testing::SliceCliRun centred = slicecli_testing::slice_cli_run(
        "'" + project + "' --quiet --centre --set layer_height=0.3 -o '" + out + "'");
    ASSERT_EQ(centred.status, 0) << centred.output;
    const std::string gcode = testing_support::file_bytes(out);
    EXPECT_NE(gcode.find("\n; layer_height = 0.3\n"), std::string::npos);
    project_consumers::GcoderFigures figures;
    std::string printed;
    if (!project_consumers::gcoder_available())
        GTEST_SKIP() << "printrun (python3-printrun) is not installed";
    ASSERT_TRUE(project_consumers::gcoder_figures(out, figures, printed)) << printed;
    // Both boxes, 48 mm from the first's left to the second's right, about
    // the middle of the 200 mm bed (the skirt a few millimetres around them).
    EXPECT_NEAR((figures.xmin + figures.xmax) / 2, 100, 1);
    EXPECT_NEAR((figures.ymin + figures.ymax) / 2, 100, 1);
    EXPECT_GT(figures.xmax - figures.xmin, 48);
}

} // namespace
