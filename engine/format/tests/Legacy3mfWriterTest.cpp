/*
 * Saves small in-memory models through the legacy 3MF writer and checks the text of the archive
 * entries it produces. The tests build a Model, store it in a scratch directory, read entries back
 * with the legacy_test helpers and search them for exact fragments. Whitespace, attribute order
 * and number formatting are part of those fragments, so a writer change that keeps the XML
 * equivalent can still fail here. The last test also hands the files to lib3mf, to see that an
 * independent reader accepts them.
 */
#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/format/Legacy3mf.hpp"
#include "engine/format/Legacy3mfExporter.hpp"
#include "engine/format/XmlPropertyTree.hpp"
#include "engine/format/tests/LegacyArchives.hpp"
#include "engine/gcode/ThumbnailData.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/Transformation.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/Lib3mfCheck.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace Plyvex {
namespace {

// Adds an object with one cube volume and places its instances 20 apart in x at y = 5, so each
// build item has a recognisable transform: instance 0 ends in "0 5 0", instance 1 in "20 5 0".
// With zero instances the object exists but is placed nowhere.
ModelObject* legacy_writer_object(Model& model, const std::string& name, int instances,
                                  float side = 10.f) {
    ModelObject* object = model.add_object();
    object->name = name;
    object->add_volume(TriangleMesh(test::cube(side)));
    for (int i = 0; i < instances; ++i)
        object->add_instance()->transformation.set_offset(Vec3d(20. * i, 5., 0.));
    return object;
}

size_t legacy_count(const std::string& text, const std::string& what) {
    size_t count = 0;
    // The search resumes one character after the last hit, so overlapping matches count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Ids are handed out across meshes and components alike. A's mesh takes 1 and its second instance
// takes 2 as a component pointing back to 1. The object without instances takes no id, so B's mesh
// gets 3.
TEST(Legacy3mfWriter, SecondInstanceIsAComponentAndIdsGoOnAfterIt) {
    testing_support::ScratchDir scratch;
    Model model;
    legacy_writer_object(model, "A", 2);
    legacy_writer_object(model, "skipped", 0);
    legacy_writer_object(model, "B", 1)->instances.front()->printable = false;
    const std::string path = scratch.path("two.3mf");
    ASSERT_TRUE(store_legacy_3mf(path, &model, nullptr, true, nullptr, true));
    const std::string xml = legacy_test::entry_text(path, "3D/3dmodel.model");
    EXPECT_NE(xml.find("  <object id=\"1\" type=\"model\">\n   <mesh>"), std::string::npos);
    EXPECT_NE(xml.find("  <object id=\"2\" type=\"model\">\n   <components>\n    <component "
                       "objectid=\"1\"/>\n   </components>\n  </object>"),
              std::string::npos);
    EXPECT_NE(xml.find("  <object id=\"3\" type=\"model\">\n   <mesh>"), std::string::npos);
    // Three object elements but two meshes: the repeated instance shares the first one's geometry.
    EXPECT_EQ(legacy_count(xml, "<mesh>"), 2u);
    // A transform is twelve numbers, the 3x3 part first and the offset last. B's unprintable
    // instance still gets its item, marked with printable="0".
    EXPECT_NE(xml.find("  <item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 0 5 0\" "
                       "printable=\"1\"/>\n  <item objectid=\"2\" transform=\"1 0 0 0 1 0 0 0 1 "
                       "20 5 0\" printable=\"1\"/>\n  <item objectid=\"3\" transform=\"1 0 0 0 1 "
                       "0 0 0 1 0 5 0\" printable=\"0\"/>"),
              std::string::npos)
        << xml.substr(xml.find("<build>"));
    // The title is the file name without its extension: "two.3mf" gives "two".
    EXPECT_NE(xml.find("<metadata name=\"Title\">two</metadata>"), std::string::npos);
    const std::string config = legacy_test::entry_text(path, "Metadata/Plyvex_PE_model.config");
    // The config lists A once with its instance count, under the id of its mesh object. Component
    // id 2 has no element of its own, so the ids go from 1 to 3.
    EXPECT_NE(config.find(" <object id=\"1\" instances_count=\"2\">"), std::string::npos);
    EXPECT_NE(config.find(" <object id=\"3\" instances_count=\"1\">"), std::string::npos);
    // The trailing space in the pattern keeps a tag such as <objects> from being counted.
    EXPECT_EQ(legacy_count(config, "<object "), 2u);
}

TEST(Legacy3mfWriter, MirroredVolumeKeepsOutwardTrianglesAndFloatsPassSinglePrecision) {
    testing_support::ScratchDir scratch;
    Model model;
    ModelObject* object = model.add_object();
    IndexedMesh mesh;
    // 0.1f has no exact binary value, so it shows how many digits the writer prints. Nine
    // significant digits, 0.100000001, are enough to get the same float back.
    mesh.vertices = {Vec3f(0.1f, 0.f, 0.f), Vec3f(1.f, 0.f, 0.f), Vec3f(0.f, 1.f, 0.f),
                     Vec3f(0.f, 0.f, 1.f)};
    mesh.indices = {Vec3i32(0, 2, 1), Vec3i32(0, 1, 3), Vec3i32(0, 3, 2), Vec3i32(1, 2, 3)};
    ModelVolume* plain = object->add_volume(TriangleMesh(IndexedMesh(mesh)));
    // The mesh is set again after add_volume, and the matrix reset, so that the volume holds
    // exactly these vertices. The expected coordinates depend on it.
    plain->set_mesh(std::make_shared<TriangleMesh>(IndexedMesh(mesh)));
    plain->set_transformation_matrix(Transform3d::Identity());
    // Paints triangle 1, the second one, so the attribute must turn up on the triangle with
    // corners 0, 1, 3.
    plain->supported_facets.triangle_from_hex(1, "4");
    ModelVolume* mirrored = object->add_volume(TriangleMesh(IndexedMesh(mesh)));
    mirrored->set_mesh(std::make_shared<TriangleMesh>(IndexedMesh(mesh)));
    // Scaling x by -1 has a negative determinant and turns the triangles inside out, unless their
    // corner order is reversed as well.
    mirrored->set_transformation_matrix(scaling_transform(Vec3d(-1., 1., 1.)));
    object->add_instance();
    const std::string path = scratch.path("mirror.3mf");
    ASSERT_TRUE(store_legacy_3mf(path, &model, nullptr, true, nullptr, false));
    const std::string xml = legacy_test::entry_text(path, "3D/3dmodel.model");
    EXPECT_NE(xml.find("<vertex x=\"0.100000001\" y=\"0\" z=\"0\"/>"), std::string::npos);
    // The volume's matrix is applied to the vertices as they are written, so the mirrored copy
    // starts at x = -0.1.
    EXPECT_NE(xml.find("<vertex x=\"-0.100000001\" y=\"0\" z=\"0\"/>"), std::string::npos);
    // The first volume as stored, the mirrored one from vertex 4 reversed.
    EXPECT_NE(xml.find("     <triangle v1=\"0\" v2=\"2\" v3=\"1\"/>\n"
                       "     <triangle v1=\"0\" v2=\"1\" v3=\"3\" "
                       "plyvexpe:custom_supports=\"4\"/>\n"),
              std::string::npos);
    // The mirrored volume's vertices follow the first volume's four, so its indices are raised by
    // 4. Triangle (0, 2, 1) reversed is (1, 2, 0) and becomes 5 6 4; (0, 1, 3) becomes 7 5 4.
    EXPECT_NE(xml.find("     <triangle v1=\"5\" v2=\"6\" v3=\"4\"/>\n"
                       "     <triangle v1=\"7\" v2=\"5\" v3=\"4\"/>\n"),
              std::string::npos);
    // Unpainted triangles carry no paint attribute at all.
    EXPECT_EQ(legacy_count(xml, "plyvexpe:custom_supports="), 1u);
    EXPECT_EQ(xml.find("plyvexpe:custom_seam"), std::string::npos);
    // A painting version is written for a kind of paint that the model uses. Supports are painted
    // and get one; the seam is not and gets none.
    EXPECT_NE(xml.find("<metadata name=\"plyvexpe:FdmSupportsPaintingVersion\">1</metadata>"),
              std::string::npos);
    EXPECT_EQ(xml.find("SeamPaintingVersion"), std::string::npos);
    const std::string config = legacy_test::entry_text(path, "Metadata/Plyvex_PE_model.config");
    // The ranges include both ends and run on through the object's volumes: 0 to 3, then 4 to 7.
    EXPECT_NE(config.find("<volume firstid=\"0\" lastid=\"3\">"), std::string::npos);
    EXPECT_NE(config.find("<volume firstid=\"4\" lastid=\"7\">"), std::string::npos);
    // The matrix is recorded row by row even though the vertices already have it applied.
    EXPECT_NE(config.find("key=\"matrix\" value=\"-1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\""),
              std::string::npos);
}

TEST(Legacy3mfWriter, ModelWithoutInstancesSavesWithoutBuild) {
    testing_support::ScratchDir scratch;
    Model model;
    legacy_writer_object(model, "A", 0);
    const std::string path = scratch.path("none.3mf");
    // Uses the exporter directly because the test needs its list of errors; store_legacy_3mf gives
    // back only success or failure.
    Legacy3mfExporter exporter;
    ASSERT_TRUE(exporter.save(path, model, nullptr, nullptr));
    // The missing build item is recorded as an error, yet save() still returns true.
    EXPECT_EQ(exporter.errors, std::vector<std::string>{"No build item found"});
    const std::string xml = legacy_test::entry_text(path, "3D/3dmodel.model");
    // The open pattern "<build" rules out a self-closed element as well as a filled one.
    EXPECT_EQ(xml.find("<build"), std::string::npos);
    EXPECT_NE(xml.find(" </resources>\n</model>\n"), std::string::npos);
}

TEST(Legacy3mfWriter, ThumbnailRelationshipOnlyWithTheThumbnail) {
    testing_support::ScratchDir scratch;
    Model model;
    legacy_writer_object(model, "A", 1);
    ThumbnailData thumbnail;
    thumbnail.width = 4;
    thumbnail.height = 2;
    // 4 x 2 pixels of four bytes each.
    thumbnail.pixels.assign(4 * 2 * 4, 200);
    // Left at its defaults, this stands for a caller that passes a thumbnail object without an
    // image in it.
    ThumbnailData empty;
    for (const ThumbnailData* given : {&thumbnail, &empty}) {
        const bool filled = given->is_filled();
        SCOPED_TRACE(filled ? "thumbnail" : "no thumbnail");
        const std::string path = scratch.path(filled ? "t.3mf" : "n.3mf");
        ASSERT_TRUE(store_legacy_3mf(path, &model, nullptr, true, given, true));
        const std::vector<std::string> names = legacy_test::entry_names(path);
        // The bool is compared as a number: exactly one entry when filled, none otherwise.
        EXPECT_EQ(std::count(names.begin(), names.end(), "Metadata/thumbnail.png"), filled);
        const std::string rels = legacy_test::entry_text(path, "_rels/.rels");
        EXPECT_EQ(rels.find("/Metadata/thumbnail.png") != std::string::npos, filled);
        // The png content type is declared in both cases; only the entry and its relationship
        // depend on the image.
        EXPECT_NE(legacy_test::entry_text(path, "[Content_Types].xml").find("Extension=\"png\""),
                  std::string::npos);
    }
}

// Names and option values holding XML's special characters come back as they
// were written.
TEST(Legacy3mfWriter, SpecialCharactersAreEscaped) {
    testing_support::ScratchDir scratch;
    Model model;
    ModelObject* object = legacy_writer_object(model, "a<b & \"c\"", 1);
    // Holds all five characters that XML reserves: <, >, &, and both kinds of quote.
    const std::string note = "if x < 3 && y > 2 then \"stop\" 'now'";
    SubstitutionLog substitutions;
    object->config.set_from_text("notes", note, substitutions);
    object->volumes.front()->name = "part <1>";
    DynamicPrintConfig print;
    print.set_from_text("notes", note);
    const std::string path = scratch.path("escape.3mf");
    ASSERT_TRUE(store_legacy_3mf(path, &model, &print, true, nullptr, true));
    // The entry is parsed rather than searched, so the test asks that the values decode correctly
    // and does not fix which escape sequences are used.
    const XmlPropertyTree tree = read_xml_property_tree(
        legacy_test::entry_text(path, "Metadata/Plyvex_PE_model.config"), "model config");
    const XmlPropertyTree* read = tree.child("object");
    ASSERT_NE(read, nullptr);
    std::map<std::string, std::string> values;
    // Looks only at the object's direct children, so metadata nested inside its volume element,
    // such as the volume's name, can't replace the object's own values.
    for (const XmlPropertyTree& metadata : read->children)
        if (metadata.name == "metadata")
            values[*metadata.attribute("key")] = *metadata.attribute("value");
    EXPECT_EQ(values["name"], object->name);
    // The config stores the option in its serialized form, so the comparison is with
    // serialize_option and not with the raw note.
    EXPECT_EQ(values["notes"], object->config.config.serialize_option("notes"));
    EXPECT_NE(values["notes"].find("x < 3 && y > 2"), std::string::npos);
    EXPECT_NE(legacy_test::entry_text(path, "Metadata/Plyvex_PE.config").find("; notes = "),
              std::string::npos);
}

// An object's number in the side entries is its one-based place in the model. Objects with nothing
// to write still count: the only profile line says object_id=3 although it is the first line.
TEST(Legacy3mfWriter, SideEntriesNumberObjectsByPosition) {
    testing_support::ScratchDir scratch;
    Model model;
    ModelObject* first = legacy_writer_object(model, "A", 1);
    ModelObject* second = legacy_writer_object(model, "B", 1);
    ModelObject* third = legacy_writer_object(model, "C", 1);
    // Of the three profiles only the last is written. Two values are too few, and five are an odd
    // count that can't be split into pairs; four values make two pairs.
    first->layer_height_profile.values = {0., 0.2};
    second->layer_height_profile.values = {0., 0.2, 1., 0.3, 2.};
    third->layer_height_profile.values = {0., 0.2, 1., 0.3};
    third->sla_support_points.push_back({Vec3f(1.f, 2.f, 3.f), 0.5f, true});
    SlaDrainHole hole;
    hole.pos = Vec3f(0.f, 0.f, 5.f);
    // The normal has length 2 on purpose: it is written unchanged, while the hole moves by one
    // unit and not by two.
    hole.normal = Vec3f(0.f, 0.f, 2.f);
    hole.radius = 1.f;
    hole.height = 3.f;
    second->sla_drain_holes.push_back(hole);
    third->layer_config_ranges[{1., 2.5}].config.set_from_text("extruder", "2");
    const std::string path = scratch.path("side.3mf");
    ASSERT_TRUE(store_legacy_3mf(path, &model, nullptr, true, nullptr, true));
    EXPECT_EQ(legacy_test::entry_text(path, "Metadata/Plyvex_PE_layer_heights_profile.txt"),
              "object_id=3|0.000000;0.200000;1.000000;0.300000\n");
    EXPECT_EQ(legacy_test::entry_text(path, "Metadata/Plyvex_PE_sla_support_points.txt"),
              "support_points_format_version=1\nobject_id=3|1.000000 2.000000 3.000000 "
              "0.500000 1.000000\n");
    // The hole is written starting one unit further back against its normal and one unit deeper: z
    // = 5 becomes 4 and height 3 becomes 4. The radius stays 1.
    EXPECT_EQ(legacy_test::entry_text(path, "Metadata/Plyvex_PE_sla_drain_holes.txt"),
              "drain_holes_format_version=1\nobject_id=2|0.000000 0.000000 4.000000 0.000000 "
              "0.000000 2.000000 1.000000 4.000000\n");
    // The shift must touch only what is written; saving leaves the hole in the model as it was.
    EXPECT_EQ(second->sla_drain_holes.front().pos, Vec3f(0.f, 0.f, 5.f));
    EXPECT_EQ(legacy_test::entry_text(path, "Metadata/Dravo_Slicer_layer_config_ranges.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<objects>\n <object id=\"3\">\n"
              "  <range min_z=\"1\" max_z=\"2.5\">\n   <option opt_key=\"extruder\">2</option>\n"
              "  </range>\n </object>\n</objects>");
    // Without a configuration there is no print configuration entry.
    const std::vector<std::string> names = legacy_test::entry_names(path);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Metadata/Plyvex_PE.config"), 0);

    // A model with no side data gets no side entries at all, not empty ones. The vectors are
    // compared whole, so the order of the entries is checked too.
    Model bare;
    legacy_writer_object(bare, "A", 1);
    const std::string bare_path = scratch.path("bare.3mf");
    ASSERT_TRUE(store_legacy_3mf(bare_path, &bare, nullptr, true, nullptr, true));
    EXPECT_EQ(legacy_test::entry_names(bare_path),
              (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "3D/3dmodel.model",
                                        "Metadata/Plyvex_PE_model.config"}));
}

TEST(Legacy3mfWriter, VolumeMetadataFollowsItsTypeAndSource) {
    testing_support::ScratchDir scratch;
    Model model;
    ModelObject* object = legacy_writer_object(model, "A", 1);
    ModelVolume* modifier =
        object->add_volume(TriangleMesh(test::cube(2.f)), ModelVolumeType::PARAMETER_MODIFIER);
    // Sets a source object index but no input file. Without a file the index is not written, which
    // the search for source_object_id checks below.
    modifier->source.object_idx = 4;
    object->volumes.front()->source.input_file = "/models/deep/part.stl";
    const std::string path = scratch.path("meta.3mf");
    ASSERT_TRUE(store_legacy_3mf(path, &model, nullptr, false, nullptr, true));
    const std::string config = legacy_test::entry_text(path, "Metadata/Plyvex_PE_model.config");
    // The first closing tag divides the text: the normal part lies before it, the modifier after
    // it.
    const std::string part = config.substr(0, config.find("</volume>"));
    const std::string second = config.substr(config.find("</volume>"));
    EXPECT_NE(part.find("key=\"volume_type\" value=\"normal_part\""), std::string::npos);
    EXPECT_EQ(part.find("key=\"modifier\""), std::string::npos);
    // The directories are dropped: "/models/deep/part.stl" is stored as "part.stl".
    EXPECT_NE(part.find("key=\"source_file\" value=\"part.stl\""), std::string::npos);
    EXPECT_NE(second.find("key=\"modifier\" value=\"1\""), std::string::npos);
    EXPECT_NE(second.find("key=\"volume_type\" value=\"modifier_part\""), std::string::npos);
    EXPECT_EQ(second.find("source_object_id"), std::string::npos);
    // The repair counts are written even when all of them are zero.
    EXPECT_NE(second.find("<mesh edges_fixed=\"0\" degenerate_facets=\"0\" facets_removed=\"0\" "
                          "facets_reversed=\"0\" backwards_edges=\"0\"/>"),
              std::string::npos);
}

// Accepts two warnings by their exact text, both about metadata and attributes lib3mf doesn't
// know. Any other warning fails the test.
bool legacy_known_lib3mf_warning(const std::string& warning) {
    return warning == "32946: Unknown Model Metadata." ||
           warning == "32935: Invalid Attribute in namespace.";
}

// The model entry without the one unprefixed attribute of our own.
std::string legacy_strip_printable(const std::string& xml) {
    // The pattern takes in the space before the attribute, so the tag closes up when it is
    // removed. Being static, the regex is built once.
    static const std::regex printable(R"( printable="[^"]*")");
    return std::regex_replace(xml, printable, "");
}

TEST(Legacy3mfWriter, Lib3mfReadsTheFile) {
    testing_support::ScratchDir scratch;
    Model model;
    ModelObject* object = legacy_writer_object(model, "A", 2);
    // Colour and seam paint put more of the writer's namespaced attributes into the file that
    // lib3mf has to read.
    object->volumes.front()->mmu_segmentation_facets.triangle_from_hex(2, "8");
    object->volumes.front()->seam_facets.triangle_from_hex(3, "4");
    legacy_writer_object(model, "B", 1, 4.f);
    ThumbnailData thumbnail;
    thumbnail.width = thumbnail.height = 2;
    thumbnail.pixels.assign(16, 90);
    // The casts give both elements one type; a bare nullptr and a pointer would not form an
    // initializer list.
    for (const ThumbnailData* given : {static_cast<const ThumbnailData*>(nullptr),
                                       static_cast<const ThumbnailData*>(&thumbnail)}) {
        SCOPED_TRACE(given ? "with thumbnail" : "without thumbnail");
        const std::string path = scratch.path(given ? "t.3mf" : "n.3mf");
        ASSERT_TRUE(store_legacy_3mf(path, &model, nullptr, true, given, true));
        const testing_support::Lib3mfReport lenient = testing_support::lib3mf_read(path, false);
        // The skip leaves the whole test, so without lib3mf only the first save is checked.
        if (!lenient.available)
            GTEST_SKIP() << "lib3mf-dev is not installed";
        ASSERT_TRUE(lenient.read) << lenient.error;
        for (const std::string& warning : lenient.warnings)
            EXPECT_TRUE(legacy_known_lib3mf_warning(warning)) << warning;
        // Two instances of A and one of B make three build items over two meshes.
        EXPECT_EQ(lenient.build_items, 3u);
        ASSERT_EQ(lenient.meshes.size(), 2u);
        EXPECT_EQ(lenient.meshes[0].triangles.size(), 12u);
        EXPECT_EQ(lenient.meshes[0].vertices.size(), 8u);

        legacy_test::Entries entries;
        // Repacks the archive with the same entries in the same order. Only the model entry
        // changes, losing its printable attributes, so that the strict read judges the rest of the
        // file.
        for (const std::string& name : legacy_test::entry_names(path)) {
            std::string text = legacy_test::entry_text(path, name);
            if (name == "3D/3dmodel.model")
                text = legacy_strip_printable(text);
            entries.emplace_back(name, std::move(text));
        }
        const std::string stripped = scratch.path(given ? "ts.3mf" : "ns.3mf");
        ASSERT_TRUE(legacy_test::write_archive(stripped, entries));
        const testing_support::Lib3mfReport strict = testing_support::lib3mf_read(stripped, true);
        ASSERT_TRUE(strict.read) << strict.error << ::testing::PrintToString(strict.warnings);
        EXPECT_EQ(strict.build_items, 3u);
    }
}

} // namespace
} // namespace Plyvex
