/*
 * Builds project packages with malformed, oversized or damaged contents and checks that the reader
 * refuses them with an error naming the cause. The text helpers are joined into a model, written
 * as the package's model entry and loaded back by one function, which also bounds the time and
 * returns the joined errors for a substring check. Limits are lowered for single tests, so small
 * files are enough to exceed them. The last two tests use other entry points: one takes its errors
 * from the log, the other extracts entries one by one into a folder.
 */
#include "engine/format/ProjectLoadDriver.hpp"
#include "engine/format/tests/ProjectPackage.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace Plyvex {
namespace {

// A package whose project model is the given text.
void hostile_package(const std::string& path, const std::string& model_xml) {
    _ZNS_3MF_Exporter exporter;
    ASSERT_TRUE(project_test::write_package(path, exporter, [&](ZipArchive& archive) {
        return zip_writer_add_entry(&archive, project_names::model_entry, model_xml);
    }));
}

const char* hostile_header() {
    // The resources and model elements are left open, so each caller closes them after its
    // objects, except where the reader must stop before the end.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"millimeter\" "
           "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n<resources>\n";
}

// A one-triangle mesh object.
std::string hostile_mesh_object(int id) {
    return "<object id=\"" + std::to_string(id) +
           "\" type=\"model\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" "
           "y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles><triangle "
           "v1=\"0\" "
           "v2=\"1\" v3=\"2\"/></triangles></mesh></object>\n";
}

std::string hostile_components_object(int id, const std::vector<int>& parts) {
    // The ids are not checked, so a caller can name a part that comes later or leads back to this
    // object.
    std::string text = "<object id=\"" + std::to_string(id) + "\" type=\"model\"><components>";
    for (int part : parts)
        text += "<component objectid=\"" + std::to_string(part) + "\"/>";
    return text + "</components></object>\n";
}

// Loads the file and returns the reader's errors joined; fails the test when
// the load succeeds or takes a second or more.
std::string hostile_load_failure(const std::string& path,
                                 const ProjectReadLimits& limits = ProjectReadLimits{}) {
    Model model;
    _ZNS_3MF_Importer importer;
    importer.limits = limits;
    // The steady clock is not moved by changes of the system time, which could otherwise upset the
    // bound.
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = project_test::read_project_package(path, model, importer);
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // These are EXPECT checks because ASSERT needs a function returning void. The caller still
    // gets the errors to look at.
    EXPECT_FALSE(loaded) << path;
    EXPECT_LT(seconds, 1.0) << path;
    std::string joined;
    for (const std::string& error : importer.errors())
        joined += error + "\n";
    return joined;
}

class HostileProject : public ::testing::Test {
protected:
    testing_support::ScratchDir scratch;
};

TEST_F(HostileProject, MalformedModelsFailWithAClearMessage) {
    // what names both the trace and the file on disk; expected is a part of the joined errors.
    struct Case {
        const char* what;
        std::string xml;
        const char* expected;
    };
    std::string deep = hostile_header();
    // None of the million elements is closed. The reader has to stop at its depth limit to stay
    // within a second.
    for (int i = 0; i < 1000000; ++i)
        deep += "<a>";
    // Objects 1 and 2 contain each other and there is no mesh. The loop shows up as too deep a
    // nesting, so the depth limit is what ends the walk.
    std::string cycle = hostile_header() + hostile_components_object(1, {2}) +
                        hostile_components_object(2, {1}) +
                        "</resources><build><item objectid=\"1\"/></build></model>";
    // Ten levels of ten components each reach 10^10 parts.
    std::string fan = hostile_header() + hostile_mesh_object(1);
    // Eleven levels stay below the depth limit of 32, so the count of parts has to catch this. The
    // text itself stays short, with 100 component elements in all.
    for (int level = 2; level <= 11; ++level)
        fan += hostile_components_object(level, std::vector<int>(10, level - 1));
    fan += "</resources><build><item objectid=\"11\"/></build></model>";
    // In the bad vertex index case the only vertex has index 0, so both 1 and 2147483647, the
    // largest signed 32-bit value, are out of range. A named object is reported with its name in
    // brackets, as in the last case.
    const Case cases[] = {
        {"deep", deep, "nest deeper than 64 levels"},
        {"entities",
         "<?xml version=\"1.0\"?><!DOCTYPE model [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><model>&b;</model>",
         "document type declaration is not allowed"},
        {"cycle", cycle, "nest deeper than 32 levels"},
        {"fan", fan, "reach more than 1000000 parts"},
        {"unknown item",
         std::string(hostile_header()) +
             "</resources><build><item objectid=\"5\"/></build></model>",
         "can not find object id 5 to builditem"},
        {"bad vertex index",
         std::string(hostile_header()) +
             "<object id=\"1\" type=\"model\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/>"
             "</vertices><triangles><triangle v1=\"0\" v2=\"1\" "
             "v3=\"2147483647\"/></triangles></mesh>"
             "</object></resources><build><item objectid=\"1\"/></build></model>",
         "invalid vertex id in object 1"},
        {"unknown type",
         std::string(hostile_header()) +
             "<object id=\"1\" type=\"support\"></object></resources></model>",
         "Found invalid object"},
        {"not xml", "PK\x03\x04 binary", "while parsing '3D/3dmodel.model' at line 1"},
        {"nan placement",
         std::string(hostile_header()) + hostile_mesh_object(1) +
             "</resources><build><item objectid=\"1\" transform=\"nan 0 0 0 1 0 0 0 1 0 0 "
             "0\"/></build></model>",
         "The placement of object 1 is refused: it is not finite"},
        {"infinite component",
         std::string(hostile_header()) + hostile_mesh_object(1) +
             "<object id=\"2\" type=\"model\" name=\"arm\"><components><component "
             "objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 inf 0 0\"/></components></object>"
             "</resources><build><item objectid=\"2\"/></build></model>",
         "The component transform of object 2 (arm) is refused: it is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = scratch.path(std::string(c.what) + ".3mf");
        hostile_package(path, c.xml);
        const std::string errors = hostile_load_failure(path);
        EXPECT_NE(errors.find(c.expected), std::string::npos) << errors;
    }
}

TEST_F(HostileProject, OversizedAndDamagedArchivesFailCleanly) {
    Model model;
    ModelObject* object = model.add_object();
    object->add_volume(TriangleMesh(test::cube(10.f)));
    object->add_instance();
    const std::string path = scratch.path("cube.3mf");
    ASSERT_TRUE(project_test::write_project_package(path, model, false));
    // A model entry larger than the reader accepts: refused before inflating.
    ProjectReadLimits small;
    small.model_entry_bytes = 1000;
    EXPECT_NE(hostile_load_failure(path, small).find("more than the limit of 1000"),
              std::string::npos);
    // A bomb declaring fewer bytes than it inflates to.
    std::string bytes = testing_support::file_bytes(path);
    const std::string bomb_path = scratch.path("bomb.3mf");
    {
        ZipArchive in;
        ASSERT_TRUE(zip_reader_open(&in, path));
        const auto index = zip_locate_entry(&in, project_names::model_entry);
        ASSERT_TRUE(index);
        ZipEntryInfo info;
        ASSERT_TRUE(zip_entry_info(&in, *index, &info));
        zip_reader_close(&in);
        // ZIP stores sizes as little-endian bytes: 5000, which is 0x1388, becomes 88 13 00 00.
        std::string declared(4, '\0');
        for (int k = 0; k < 4; ++k)
            declared[size_t(k)] = char((info.uncompressed_size >> (8 * k)) & 0xFF);
        const uint32_t smaller = uint32_t(info.uncompressed_size / 2);
        // The size occurs more than once, in the central directory and with the entry's own data,
        // so each match is replaced. The search goes on 4 bytes later, behind the bytes just
        // written.
        for (size_t at = bytes.find(declared); at != std::string::npos;
             at = bytes.find(declared, at + 4))
            for (int k = 0; k < 4; ++k)
                bytes[at + size_t(k)] = char((smaller >> (8 * k)) & 0xFF);
        std::ofstream(bomb_path, std::ios::binary) << bytes;
    }
    EXPECT_NE(hostile_load_failure(bomb_path).find("3D/3dmodel.model"), std::string::npos);
    // Cut at every KiB: never a success, never a crash.
    const std::string whole = testing_support::file_bytes(path);
    // The sizes run from an empty file to the last KiB boundary short of the whole, so the
    // complete archive is never loaded. A ZIP file has its directory at the end, which each of
    // these cuts damages.
    for (size_t size = 0; size < whole.size(); size += 1024) {
        const std::string cut = scratch.path("cut.3mf");
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << whole.substr(0, size);
        hostile_load_failure(cut);
    }
}

// The element cap holds for the project's model files together: split files
// each below it, parsed at once, cannot add up past it.
TEST_F(HostileProject, SplitFilesShareOneElementCap) {
    Model saved;
    for (int i = 0; i < 4; ++i) {
        ModelObject* object = saved.add_object();
        object->name = "part" + std::to_string(i);
        object->add_volume(TriangleMesh(test::tetrahedron()));
        object->add_instance();
    }
    const std::string path = scratch.path("split.3mf");
    ASSERT_TRUE(project_test::write_project_package(path, saved, true));
    const auto load = [&](uint64_t max_elements, std::string& errors) {
        ProjectLoadOptions options;
        options.limits.model_xml.max_elements = max_elements;
        Model model;
        DynamicPrintConfig config;
        SubstitutionLog substitutions;
        ProjectLoadOutput output;
        // The messages of this entry point are read from the log, so the capture has to start
        // before the load.
        testing_support::start_log_capture();
        const bool loaded =
            load_project_3mf(path, &config, &substitutions, &model, output, options);
        errors = testing_support::take_log_capture();
        return loaded;
    };
    std::string errors;
    // Every model file holds fewer than 60 elements; together they hold more.
    ASSERT_TRUE(load(1000, errors)) << errors;
    // The same file has just loaded under the cap of 1000, so this refusal can only come from the
    // lower cap.
    EXPECT_FALSE(load(60, errors));
    EXPECT_NE(errors.find("more than 60 elements in the project's model files"), std::string::npos)
        << errors;
}

TEST_F(HostileProject, ExtractedEntriesStayInsideTheFolder) {
    const std::string path = scratch.path("names.3mf");
    {
        ZipArchive out;
        ASSERT_TRUE(zip_writer_open(&out, path));
        // The first two names both lead to escaped.txt beside the backup folder, the second by
        // going through a subfolder first. The third is absolute and the fourth stays inside.
        for (const char* name :
             {"../escaped.txt", "Auxiliaries/../../escaped.txt", "/abs.txt", "Auxiliaries/ok.txt"})
            ASSERT_TRUE(zip_writer_add_entry(&out, name, "x"));
        ASSERT_TRUE(zip_writer_close(&out));
    }
    const std::filesystem::path folder = scratch.dir() / "backup";
    std::filesystem::create_directories(folder);
    _ZNS_3MF_Importer importer;
    importer.backup_path = folder.string();
    ZipArchive in;
    ASSERT_TRUE(zip_reader_open(&in, path));
    std::vector<bool> results;
    ZipEntryInfo info;
    for (uint32_t i = 0; i < zip_entry_count(&in); ++i) {
        ASSERT_TRUE(zip_entry_info(&in, i, &info));
        results.push_back(importer._extract_file_from_archive(in, info));
    }
    zip_reader_close(&in);
    // The results are in the order in which the names were written.
    EXPECT_EQ(results, (std::vector<bool>{false, false, false, true}));
    // Each refused name leaves one error; the good entry adds none.
    EXPECT_EQ(importer.errors().size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(scratch.dir() / "escaped.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Auxiliaries" / "ok.txt"));
}

} // namespace
} // namespace Plyvex
