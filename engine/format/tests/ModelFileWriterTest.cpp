/*
 * Runs the project exporter's model-file functions into in-memory archives and string streams and
 * compares the resulting XML, whole or in fragments. It covers a single object's entry, a whole
 * project under both ways of numbering objects, and the build and mesh functions on their own.
 * Exact text is expected, so volumes are made by a helper that leaves their vertices as given. An
 * archive has to be closed before its bytes are read back.
 */
#include "engine/format/ProjectDescription.hpp"
#include "engine/format/ProjectExporter.hpp"
#include "engine/format/ProjectNames.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/TriangleMesh.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace Plyvex {
namespace {

// A volume holding exactly these vertices (no centring).
ModelVolume* writer_test_volume(ModelObject& object, std::vector<Vec3f> vertices,
                                std::vector<Vec3i32> faces,
                                std::vector<FaceAttribute> properties = {}) {
    IndexedMesh its;
    its.vertices = std::move(vertices);
    its.indices = std::move(faces);
    its.properties = std::move(properties);
    // The volume is added empty and gets its mesh afterwards, so add_volume has no vertices to
    // shift.
    ModelVolume* volume = object.add_volume(TriangleMesh());
    volume->set_mesh(std::make_shared<TriangleMesh>(std::move(its)));
    return volume;
}

// The entries of an archive in memory by name.
std::map<std::string, std::string> writer_test_entries(std::string bytes) {
    ZipArchive in;
    // EXPECT is needed here: the ASSERT macros return without a value and can't be used in a
    // function that returns one.
    EXPECT_TRUE(zip_reader_open_memory(&in, std::move(bytes)));
    // The map sorts by name and keeps one text per name, so the archive's own order is not visible
    // to the tests.
    std::map<std::string, std::string> entries;
    ZipEntryInfo info;
    for (uint32_t i = 0; i < zip_entry_count(&in); ++i)
        if (zip_entry_info(&in, i, &info))
            entries[info.name] = zip_extract_to_memory(&in, i);
    zip_reader_close(&in);
    return entries;
}

TEST(ModelFileWriter, ObjectEntryOfTwoVolumesIsExact) {
    Model model;
    ModelObject* object = model.add_object();
    object->name = "N";
    // The backup id 3 runs through the whole test: it is in the entry name, the object ids and the
    // UUIDs.
    model.set_backup_id_of_object(*object, 3);
    // The face attribute must appear on this volume's triangle as "2 0.500000", and 0.1f as
    // 0.100000001.
    const ModelVolume* first =
        writer_test_volume(*object, {Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 0.1f, 100)},
                           {Vec3i32(0, 1, 2)}, {FaceAttribute{2, 0.5}});
    ModelVolume* second = writer_test_volume(
        *object, {Vec3f(-1.5f, 2, 3), Vec3f(4, 5, 6), Vec3f(7, 8, 9)}, {Vec3i32(2, 1, 0)});
    second->mmu_segmentation_facets.triangle_from_hex(0, "8");

    _ZNS_3MF_Exporter exporter;
    // The production extension brings in the p: namespace and the UUIDs; without it the build
    // element has no UUID, as ElementFormats shows.
    exporter.production_ext = true;
    exporter.use_backup_ids = true;
    // A volume's id packs its one-based position above the object's id: (1 << 16) | 3 = 65539 and
    // (2 << 16) | 3 = 131075. These are the object ids in the expected XML.
    ExportObjectData data{object, 3,     0,
                          "",     false, {{first, (1 << 16) | 3}, {second, (2 << 16) | 3}}};
    std::map<const ModelObject*, ExportObjectData> objects{{object, data}};
    ZipArchive out;
    ASSERT_TRUE(zip_writer_open_memory(&out, 1024));
    const std::string name = project_object_entry_name(object->name, 3);
    EXPECT_EQ(name, "3D/Objects/N_3.model");
    // With an entry name given, the function writes just the meshes of the objects passed in. The
    // build element stays empty, and no object joins the volumes together.
    ASSERT_TRUE(exporter._add_model_file_to_archive(name, out, model, objects, nullptr, nullptr));
    // Closing writes the zip's central directory, without which the reader can't find any entry.
    ASSERT_TRUE(zip_writer_close(&out));
    const auto entries = writer_test_entries(out.memory->bytes);
    ASSERT_EQ(entries.size(), 1u);
    // The first group of each UUID holds the object's id in its upper half and the volume's
    // zero-based position in the lower: 00030000, then 00030001.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<model unit=\"millimeter\" xml:lang=\"en-US\" "
        "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\" "
        "xmlns:plyvexpe=\"http://schemas.plyvex.org/package/2021\" "
        "xmlns:MirelStudio=\"http://schemas.plyvex.org/package/2021\" "
        "xmlns:p=\"http://schemas.microsoft.com/3dmanufacturing/production/2015/06\" "
        "requiredextensions=\"p\">\n"
        " <metadata name=\"MirelStudio:3mfVersion\">1</metadata>\n"
        " <resources>\n"
        "  <object id=\"65539\" p:UUID=\"00030000-81cb-4c03-9d28-80fed5dfa1dc\" type=\"model\">\n"
        "   <mesh>\n"
        "    <vertices>\n"
        "     <vertex x=\"0\" y=\"0\" z=\"0\"/>\n"
        "     <vertex x=\"1\" y=\"0\" z=\"0\"/>\n"
        "     <vertex x=\"0\" y=\"0.100000001\" z=\"100\"/>\n"
        "    </vertices>\n"
        "    <triangles>\n"
        "     <triangle v1=\"0\" v2=\"1\" v3=\"2\" face_property=\"2 0.500000\"/>\n"
        "    </triangles>\n"
        "   </mesh>\n"
        "  </object>\n"
        "  <object id=\"131075\" p:UUID=\"00030001-81cb-4c03-9d28-80fed5dfa1dc\" type=\"model\">\n"
        "   <mesh>\n"
        "    <vertices>\n"
        "     <vertex x=\"-1.5\" y=\"2\" z=\"3\"/>\n"
        "     <vertex x=\"4\" y=\"5\" z=\"6\"/>\n"
        "     <vertex x=\"7\" y=\"8\" z=\"9\"/>\n"
        "    </vertices>\n"
        "    <triangles>\n"
        "     <triangle v1=\"2\" v2=\"1\" v3=\"0\" paint_color=\"8\"/>\n"
        "    </triangles>\n"
        "   </mesh>\n"
        "  </object>\n"
        " </resources>\n"
        " <build p:UUID=\"2c7c17d8-22b5-4d84-8835-1976022ea369\"/>\n"
        "</model>\n";
    EXPECT_EQ(entries.begin()->first, name);
    EXPECT_EQ(entries.begin()->second, expected);
}

TEST(ModelFileWriter, ProjectModeNumbersObjectsAndEscapesMetadata) {
    Model model;
    model.model_info = std::make_shared<ModelInfo>();
    model.model_info->model_name = "Salt & \"Pepper\"";
    // The model's name takes the place of this title, while the key "zeta", which the exporter
    // doesn't set itself, is passed through.
    model.model_info->metadata_items["Title"] = "overwritten";
    model.model_info->metadata_items["zeta"] = "kept";
    // Both objects have the same name, so only their ids can keep their entries apart when the
    // model is split.
    for (int k = 0; k < 2; ++k) {
        ModelObject* object = model.add_object();
        object->name = "part";
        for (int v = 0; v < 2; ++v)
            writer_test_volume(*object, {Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0)},
                               {Vec3i32(0, 1, 2)});
        object->add_instance();
    }
    for (const bool backup_ids : {false, true}) {
        SCOPED_TRACE(backup_ids ? "backup ids" : "counter");
        _ZNS_3MF_Exporter exporter;
        exporter.use_backup_ids = backup_ids;
        exporter.m_split_model = backup_ids;
        // Starts empty: the exporter fills in the ids it has given out, and the checks below read
        // them from here.
        std::map<const ModelObject*, ExportObjectData> objects;
        ZipArchive out;
        ASSERT_TRUE(zip_writer_open_memory(&out, 1024));
        const ProjectIdentity identity{"M1", "eu"};
        // An empty entry name asks for the whole project, which goes under the standard model
        // entry name.
        ASSERT_TRUE(
            exporter._add_model_file_to_archive("", out, model, objects, nullptr, &identity));
        ASSERT_TRUE(zip_writer_close(&out));
        const auto entries = writer_test_entries(out.memory->bytes);
        const std::string& xml = entries.at(project_names::model_entry);
        const ExportObjectData& a = objects.at(model.objects[0]);
        const ExportObjectData& b = objects.at(model.objects[1]);
        const int32_t id_a = model.backup_id_of_object(*model.objects[0]);
        const int32_t id_b = model.backup_id_of_object(*model.objects[1]);
        if (!backup_ids) {
            // One counter serves volumes and objects, and an object is numbered after its volumes:
            // 1 and 2, then object 3; 4 and 5, then object 6.
            EXPECT_EQ(a.volume_ids.at(model.objects[0]->volumes[0]), 1);
            EXPECT_EQ(a.volume_ids.at(model.objects[0]->volumes[1]), 2);
            EXPECT_EQ(a.object_id, 3);
            EXPECT_EQ(b.volume_ids.at(model.objects[1]->volumes[0]), 4);
            EXPECT_EQ(b.object_id, 6);
            EXPECT_EQ(entries.size(), 1u);
        } else {
            // With backup ids the object keeps its plain id, and the volume's position goes into
            // the bits above it.
            EXPECT_EQ(a.volume_ids.at(model.objects[0]->volumes[1]), (2 << 16) | id_a);
            EXPECT_EQ(a.object_id, id_a);
            EXPECT_EQ(b.object_id, id_b);
            // Split: the relationships name each object's entry, and every entry is there.
            const std::string& rels = entries.at(project_names::model_relationships_entry);
            EXPECT_NE(rels.find(" <Relationship Target=\"/3D/Objects/part_" + std::to_string(id_a) +
                                ".model\" Id=\"rel-1\""),
                      std::string::npos)
                << rels;
            EXPECT_NE(rels.find("Id=\"rel-2\""), std::string::npos);
            EXPECT_EQ(entries.count(project_object_entry_name("part", id_b)), 1u);
            // The main model refers to the split objects by path, even though it carries no UUIDs
            // here.
            EXPECT_NE(xml.find("p:path=\"/3D/Objects/part_" + std::to_string(id_b) + ".model\""),
                      std::string::npos);
        }
        // Escaped when collected and again when written; keys in byte order.
        EXPECT_NE(
            xml.find(
                "<metadata name=\"Title\">Salt &amp;amp; &amp;quot;Pepper&amp;quot;</metadata>"),
            std::string::npos)
            << xml;
        // Byte order puts capitals before small letters, so "Title" comes before "model_id".
        EXPECT_LT(xml.find("name=\"Application\""), xml.find("name=\"CreationDate\""));
        EXPECT_LT(xml.find("name=\"Title\""), xml.find("name=\"model_id\">M1<"));
        EXPECT_LT(xml.find("name=\"model_id\""), xml.find("name=\"zeta\">kept<"));
        EXPECT_NE(xml.find("name=\"Region\">eu<"), std::string::npos);
        EXPECT_EQ(xml.find("p:UUID"), std::string::npos);
    }
}

TEST(ModelFileWriter, ElementFormats) {
    _ZNS_3MF_Exporter exporter;
    exporter.production_ext = true;
    std::ostringstream out;
    // The path is escaped once, "a&b" to "a&amp;b". The object id, 3, becomes the first eight
    // digits of the item's UUID, and the false flag becomes printable="0".
    exporter._emit_build_element(out, {{"a&b", 3, Transform3d::Identity(), false}});
    EXPECT_EQ(out.str(),
              " <build p:UUID=\"2c7c17d8-22b5-4d84-8835-1976022ea369\">\n"
              "  <item objectid=\"3\" p:UUID=\"00000003-b1ec-4553-aec9-835e5b724bb4\" "
              "p:path=\"a&amp;b\" transform=\"1 0 0 0 1 0 0 0 1 0 0 0\" printable=\"0\"/>\n"
              " </build>\n");
    // Without items the element closes itself instead of staying open around nothing.
    std::ostringstream empty;
    exporter._emit_build_element(empty, {});
    EXPECT_EQ(empty.str(), " <build p:UUID=\"2c7c17d8-22b5-4d84-8835-1976022ea369\"/>\n");
    _ZNS_3MF_Exporter plain;
    std::ostringstream plain_empty;
    plain._emit_build_element(plain_empty, {});
    EXPECT_EQ(plain_empty.str(), " <build/>\n");
    // An object whose first volume has no vertices writes nothing and fails.
    Model model;
    ModelObject* object = model.add_object();
    const ModelVolume* hollow = writer_test_volume(*object, {}, {});
    std::string written;
    const ExportObjectData data{object, 7, 0, "", false, {{hollow, 1}}};
    // The callback takes over the text in the buffer and empties it, so that nothing is handed
    // over twice; returning true reports that the write went well.
    EXPECT_FALSE(exporter._add_mesh_to_object_stream(
        [&written](std::string& buffer, bool) {
            written += buffer;
            buffer.clear();
            return true;
        },
        data));
    // The failure comes before the first output, so no half-written object reaches the stream.
    EXPECT_EQ(written, "");
    // The same exporter wrote the build elements above, so this also shows that they recorded no
    // errors.
    EXPECT_EQ(exporter.errors(), std::vector<std::string>{"Found invalid mesh"});
}

} // namespace
} // namespace Plyvex
