/*
 * Writes small archives from XML text, reads them with the importer for the legacy layout and
 * compares the resulting model or the first error. Text helpers build the model entry and an
 * optional configuration entry, and one function writes the file and loads it. Broken rules in the
 * model entry throw, while those in the configuration make the load return false. Files without a
 * version get their placement moved into the mesh, while version 1 keeps it on the instance, so
 * the version decides where a test looks. The last tests use load_legacy_3mf and the probe that
 * recognises the layout.
 */
#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/loaders/SubstitutionLog.hpp"
#include "engine/format/Legacy3mf.hpp"
#include "engine/format/Legacy3mfImporter.hpp"
#include "engine/format/tests/LegacyArchives.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// Each case takes a fresh one. The importer is kept beside the model so that its errors can still
// be read after load has thrown; loaded then stays false.
struct LegacyRead {
    Model model;
    Legacy3mfImporter importer;
    bool loaded = false;
};

// Loads the file made of the model entry (and the model configuration, when
// given) through the importer, keeping its errors.
void legacy_read(LegacyRead& read, const testing_support::ScratchDir& scratch,
                 const std::string& name, const std::string& model, const std::string& config = "",
                 bool check_version = true) {
    const std::string path = scratch.path(name);
    legacy_test::Entries entries{{"3D/3dmodel.model", model}};
    // An empty text leaves the configuration entry out altogether, which differs from an entry
    // with nothing in it.
    if (!config.empty())
        entries.emplace_back("Metadata/Plyvex_PE_model.config", config);
    ASSERT_TRUE(legacy_test::write_archive(path, entries));
    SubstitutionLog substitutions;
    read.loaded = read.importer.load(path, read.model, substitutions, check_version);
}

std::string legacy_as_support(std::string object) {
    // 12 is the length of type="model" with its quotes. The text must contain it, as replace
    // throws when find returns npos.
    object.replace(object.find("type=\"model\""), 12, "type=\"support\"");
    return object;
}

std::string legacy_config(const std::string& objects) {
    // The objects are set in as they are, so a test can also place an element where it does not
    // belong.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n" + objects + "</config>\n";
}

// Objects nested through `levels` component objects above a mesh object.
std::string legacy_nested(int levels) {
    // Object 1 is the mesh, and object n + 1 holds object n as its component. For 2 levels the
    // item names object 3, which leads to 2 and then to 1.
    std::string resources = legacy_test::tetra_object(1);
    for (int level = 1; level <= levels; ++level)
        resources += "<object id=\"" + std::to_string(level + 1) +
                     "\" type=\"model\"><components><component objectid=\"" +
                     std::to_string(level) + "\"/></components></object>\n";
    return legacy_test::model_xml(resources, legacy_test::item(levels + 1));
}

TEST(Legacy3mfModelEntry, UnitsComponentsAndTransforms) {
    testing_support::ScratchDir scratch;
    {
        SCOPED_TRACE("inch");
        LegacyRead read;
        legacy_read(read, scratch, "inch.3mf",
                    legacy_test::model_xml(legacy_test::tetra_object(1, 1.f),
                                           legacy_test::item(1, "1 0 0 0 1 0 0 0 1 1 2 3"), "",
                                           "inch"));
        ASSERT_TRUE(read.loaded) << ::testing::PrintToString(read.importer.errors);
        const ModelObject& object = *read.model.objects.front();
        // The unit applies to the mesh alone: the second vertex at x = 2 inches becomes 50.8 mm,
        // and the build offset of 1 is added as it is, giving 51.8.
        EXPECT_FLOAT_EQ(object.volumes.front()->mesh().its.vertices[1].x(), 2.f * 25.4f + 1.f);
        // Build transforms are not scaled; without a version the only
        // placement moves into the mesh.
        EXPECT_FLOAT_EQ(object.volumes.front()->mesh().its.vertices[0].y(), 2.f);
        EXPECT_TRUE(object.instances.front()->get_matrix().isApprox(Transform3d::Identity()));
    }
    {
        SCOPED_TRACE("component only object");
        LegacyRead read;
        legacy_read(read, scratch, "components.3mf",
                    legacy_test::model_xml(
                        legacy_test::tetra_object(1) + legacy_test::tetra_object(2, 5.f) +
                            "<object id=\"3\" type=\"model\"><components>"
                            "<component objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 10 0 "
                            "0\"/><component objectid=\"2\"/></components></object>\n",
                        legacy_test::item(3, "1 0 0 0 1 0 0 0 1 0 7 0"), legacy_test::version_1));
        ASSERT_TRUE(read.loaded) << ::testing::PrintToString(read.importer.errors);
        // The object made of components is not kept as one: each component becomes an object of
        // its own.
        ASSERT_EQ(read.model.objects.size(), 2u);
        // The component offset (10, 0, 0) and the item offset (0, 7, 0) add up; the second
        // component has no transform, so only the item moves it.
        EXPECT_EQ(read.model.objects[0]->instances.front()->get_offset(), Vec3d(10., 7., 0.));
        EXPECT_EQ(read.model.objects[1]->instances.front()->get_offset(), Vec3d(0., 7., 0.));
    }
    // A transform that cannot be used is read as the identity and the file still loads. The first
    // entry is valid; the second has 11 numbers, the third two spaces in a row, and the fourth a
    // zero in place of the x scale, so it cannot be inverted.
    const struct {
        const char* transform;
        bool identity;
    } transforms[] = {
        {"1 0 0 0 1 0 0 0 1 0 0 4", false},
        {"1 0 0 0 1 0 0 0 1 0 0", true},
        {"1 0 0 0 1 0 0 0 1 0  0 4", true},
        {"0 0 0 0 1 0 0 0 1 0 0 4", true},
    };
    for (const auto& test : transforms) {
        SCOPED_TRACE(test.transform);
        LegacyRead read;
        // Version 1 keeps the placement on the instance, where the check below can see it. Without
        // a version it would go into the mesh and every case would show the identity.
        legacy_read(read, scratch, "t.3mf",
                    legacy_test::model_xml(legacy_test::tetra_object(1),
                                           legacy_test::item(1, test.transform),
                                           legacy_test::version_1));
        ASSERT_TRUE(read.loaded);
        EXPECT_EQ(read.model.objects.front()->instances.front()->get_matrix().isApprox(
                      Transform3d::Identity()),
                  test.identity);
    }
}

TEST(Legacy3mfModelEntry, RuleFailuresStopTheParse) {
    testing_support::ScratchDir scratch;
    // A null error marks a case that has to load. The pair of nine and ten levels fixes the limit
    // on nested components from both sides. An object of type support is not taken up, so the item
    // naming it counts as having an invalid id.
    const struct {
        const char* name;
        std::string model;
        const char* error;
    } cases[] = {
        {"support object",
         legacy_test::model_xml(legacy_as_support(legacy_test::tetra_object(1)),
                                legacy_test::item(1)),
         "Found item with invalid object id"},
        {"nine levels pass", legacy_nested(9), nullptr},
        {"ten levels fail", legacy_nested(10), "Too many recursions"},
        {"unknown component",
         legacy_test::model_xml(
             "<object id=\"2\" type=\"model\"><components><component objectid=\"7\"/>"
             "</components></object>",
             ""),
         "Found component with invalid object id"},
        {"duplicate id",
         legacy_test::model_xml(legacy_test::tetra_object(1) + legacy_test::tetra_object(1),
                                legacy_test::item(1)),
         "Found object with duplicate id"},
        {"nan placement",
         legacy_test::model_xml(legacy_test::tetra_object(1),
                                "<item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 nan 0 0\"/>"),
         "The placement of object 1 is refused: it is not finite"},
        {"infinite component",
         legacy_test::model_xml(legacy_test::tetra_object(1) +
                                    "<object id=\"2\" type=\"model\"><components><component "
                                    "objectid=\"1\" transform=\"-inf 0 0 0 1 0 0 0 1 0 0 "
                                    "0\"/></components></object>",
                                legacy_test::item(2)),
         "The component transform of object 2 is refused: it is not finite"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LegacyRead read;
        if (!test.error) {
            legacy_read(read, scratch, "case.3mf", test.model);
            EXPECT_TRUE(read.loaded) << ::testing::PrintToString(read.importer.errors);
            continue;
        }
        EXPECT_THROW(legacy_read(read, scratch, "case.3mf", test.model), FileIOError);
        ASSERT_FALSE(read.importer.errors.empty());
        // The first error is compared whole, since it names the cause; what follows it is not
        // checked.
        EXPECT_EQ(read.importer.errors.front(), test.error);
    }
}

TEST(Legacy3mfModelEntry, VersionChecksAndNames) {
    testing_support::ScratchDir scratch;
    const auto version = [](const char* value) {
        return std::string("<metadata name=\"plyvexpe:Version3mf\">") + value + "</metadata>\n";
    };
    // Read as unsigned, -1 becomes 4294967295, so both values lie above the version 1 that the
    // other tests use.
    for (const char* value : {"3", "-1"}) {
        SCOPED_TRACE(value);
        LegacyRead refused;
        EXPECT_THROW(legacy_read(refused, scratch, "v.3mf",
                                 legacy_test::model_xml(legacy_test::tetra_object(1),
                                                        legacy_test::item(1), version(value))),
                     version_error);
        LegacyRead accepted;
        // With the version check off, the same files load and the importer reports the number it
        // read.
        legacy_read(accepted, scratch, "v.3mf",
                    legacy_test::model_xml(legacy_test::tetra_object(1), legacy_test::item(1),
                                           version(value)),
                    "", false);
        EXPECT_TRUE(accepted.loaded);
        EXPECT_EQ(accepted.importer.version(), unsigned(std::atoi(value)));
    }
    LegacyRead painted;
    // The last argument turns the version check off, yet the seam painting version is still
    // enforced.
    EXPECT_THROW(legacy_read(painted, scratch, "p.3mf",
                             legacy_test::model_xml(
                                 legacy_test::tetra_object(1), legacy_test::item(1),
                                 "<metadata name=\"plyvexpe:SeamPaintingVersion\">2</metadata>"),
                             "", false),
                 version_error);
    // A metadata element without a name keeps the previous one.
    LegacyRead unnamed;
    // The 7 is therefore taken as the file version, replaces the 1 before it and is refused.
    EXPECT_THROW(
        legacy_read(unnamed, scratch, "u.3mf",
                    legacy_test::model_xml(legacy_test::tetra_object(1), legacy_test::item(1),
                                           version("1") + "<metadata>7</metadata>\n")),
        version_error);

    LegacyRead names;
    legacy_read(names, scratch, "part.3mf",
                legacy_test::model_xml(
                    legacy_test::tetra_object(1, 0.f, " name=\"First\"") +
                        legacy_test::tetra_object(2, 2.f) + legacy_test::tetra_object(3, 4.f),
                    legacy_test::item(1) + legacy_test::item(2) + legacy_test::item(3),
                    legacy_test::version_1));
    ASSERT_TRUE(names.loaded);
    ASSERT_EQ(names.model.objects.size(), 3u);
    EXPECT_EQ(names.model.objects[0]->name, "First");
    // An object without a name takes the file's name without its extension and a number, here
    // part_3 from part.3mf. Its volume gets the same name.
    EXPECT_EQ(names.model.objects[2]->name, "part_3");
    EXPECT_EQ(names.model.objects[2]->volumes.front()->name, "part_3");
}

// Objects that no build item reaches are dropped without disturbing the others.
TEST(Legacy3mfModelEntry, UnusedObjectsAreDropped) {
    testing_support::ScratchDir scratch;
    LegacyRead read;
    // The item for object 3 comes before that for object 2, and object 1 has none. The x offsets 3
    // and 6 mark which object is which.
    legacy_read(read, scratch, "unused.3mf",
                legacy_test::model_xml(
                    legacy_test::tetra_object(1) + legacy_test::tetra_object(2, 3.f) +
                        legacy_test::tetra_object(3, 6.f),
                    legacy_test::item(3) + legacy_test::item(2), legacy_test::version_1));
    ASSERT_TRUE(read.loaded) << ::testing::PrintToString(read.importer.errors);
    ASSERT_EQ(read.model.objects.size(), 2u);
    // The objects keep the order of the resources, not that of the build items.
    EXPECT_FLOAT_EQ(read.model.objects[0]->volumes.front()->mesh().its.vertices[0].x(), 3.f);
    EXPECT_FLOAT_EQ(read.model.objects[1]->volumes.front()->mesh().its.vertices[0].x(), 6.f);
}

TEST(Legacy3mfModelConfig, RecordsAndVolumes) {
    testing_support::ScratchDir scratch;
    // Cuts the vertex and triangle text out of a ready tetrahedron and sets the four triangles in
    // twice, followed by one more. That gives triangle ids 0 to 3, 4 to 7 and 8, all on the same
    // four vertices.
    const std::string two_tetras =
        "<object id=\"1\" type=\"model\" name=\"Box\"><mesh><vertices>" +
        std::string(legacy_test::tetra_object(9).substr(
            legacy_test::tetra_object(9).find("<vertex "),
            legacy_test::tetra_object(9).find("</vertices>") -
                legacy_test::tetra_object(9).find("<vertex "))) +
        "</vertices><triangles>" +
        legacy_test::tetra_object(9).substr(legacy_test::tetra_object(9).find("<triangle "),
                                            legacy_test::tetra_object(9).find("</triangles>") -
                                                legacy_test::tetra_object(9).find("<triangle ")) +
        legacy_test::tetra_object(9).substr(legacy_test::tetra_object(9).find("<triangle "),
                                            legacy_test::tetra_object(9).find("</triangles>") -
                                                legacy_test::tetra_object(9).find("<triangle ")) +
        "<triangle v1=\"0\" v2=\"2\" v3=\"1\"/></triangles></mesh></object>";
    const std::string model =
        legacy_test::model_xml(two_tetras, legacy_test::item(1), legacy_test::version_1);
    {
        SCOPED_TRACE("names, types and matrix");
        LegacyRead read;
        // The three volumes cover all nine triangles, with both ends of each range included: 0 to
        // 3, 4 to 7 and 8 to 8. The first volume gives its kind twice, by the modifier flag and by
        // volume_type, and the two agree.
        legacy_read(
            read, scratch, "box.3mf", model,
            legacy_config(
                "<object id=\"1\"><metadata type=\"object\" key=\"layer_height\" value=\"9\"/>"
                "<volume firstid=\"0\" lastid=\"3\">"
                "<metadata type=\"volume\" key=\"modifier\" value=\"1\"/>"
                "<metadata type=\"volume\" key=\"volume_type\" value=\"modifier_part\"/>"
                "<metadata type=\"volume\" key=\"matrix\" value=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 "
                "1\"/><mesh edges_fixed=\"3\"/></volume>"
                "<volume firstid=\"4\" lastid=\"7\"><metadata type=\"volume\" key=\"volume_type\" "
                "value=\"NegativeVolume\"/><metadata type=\"volume\" key=\"matrix\" value=\"2 0 0 "
                "0 0 1 0 0 0 0 1 0 0 0 0 1\"/></volume>"
                "<volume firstid=\"8\" lastid=\"8\"/></object>"));
        ASSERT_TRUE(read.loaded) << ::testing::PrintToString(read.importer.errors);
        const ModelObject& object = *read.model.objects.front();
        ASSERT_EQ(object.volumes.size(), 3u);
        // A volume without a name takes the object's name, and from the second on a number is
        // added.
        EXPECT_EQ(object.volumes[0]->name, "Box");
        EXPECT_EQ(object.volumes[1]->name, "Box_2");
        EXPECT_EQ(object.volumes[2]->name, "Box_3");
        // The writer's own type names read back as what they name.
        EXPECT_EQ(object.volumes[0]->type(), ModelVolumeType::PARAMETER_MODIFIER);
        EXPECT_EQ(object.volumes[1]->type(), ModelVolumeType::NEGATIVE_VOLUME);
        EXPECT_TRUE(object.volumes[0]->source.transform.isApprox(Transform3d::Identity()));
        // The matrix is kept as the source transform of the volume; the factor 2 tells it from the
        // identity.
        EXPECT_EQ(object.volumes[1]->source.transform.matrix()(0, 0), 2.);
        // The repair count comes from the mesh element inside the volume record.
        EXPECT_EQ(object.volumes[0]->mesh().stats.repaired_errors.edges_fixed, 3);
        // layer_height appears as metadata of the object, but it is not taken into the object's
        // settings.
        EXPECT_FALSE(object.config.config.has("layer_height"));
        // The single triangle gets a mesh with its own three vertices and not the shared four.
        EXPECT_EQ(object.volumes[2]->mesh().its.vertices.size(), 3u);
        EXPECT_EQ(object.volumes[2]->source.input_file, scratch.path("box.3mf"));
        // volume_idx counts from 0, unlike the number in the name Box_3.
        EXPECT_EQ(object.volumes[2]->source.volume_idx, 2);
    }
    // Here the model entry is valid and the configuration breaks a rule. The load returns false
    // and does not throw. The two ranges fail because the first id lies above the last, or below
    // zero.
    const struct {
        const char* name;
        std::string config;
        const char* error;
    } failures[] = {
        {"material metadata",
         legacy_config("<object id=\"1\"><metadata type=\"material\" key=\"name\" value=\"x\"/>"
                       "</object>"),
         "Found invalid metadata type"},
        {"mesh without volume", legacy_config("<object id=\"1\"><mesh/></object>"),
         "Cannot assign mesh to a valid olume"},
        {"duplicate object", legacy_config("<object id=\"1\"/><object id=\"1\"/>"),
         "Found duplicated object id"},
        {"reversed range",
         legacy_config("<object id=\"1\"><volume firstid=\"3\" lastid=\"2\"/>"
                       "</object>"),
         "Found invalid triangle id"},
        {"negative range",
         legacy_config("<object id=\"1\"><volume firstid=\"-1\" lastid=\"2\"/>"
                       "</object>"),
         "Found invalid triangle id"},
    };
    for (const auto& test : failures) {
        SCOPED_TRACE(test.name);
        LegacyRead read;
        legacy_read(read, scratch, "bad.3mf", model, test.config);
        EXPECT_FALSE(read.loaded);
        ASSERT_FALSE(read.importer.errors.empty());
        EXPECT_EQ(read.importer.errors.front(), test.error);
    }
}

// A volume whose triangles use vertices 100 to 130 gets those 31 vertices only.
TEST(Legacy3mfModelConfig, VolumeKeepsOnlyItsVertexRange) {
    testing_support::ScratchDir scratch;
    std::string object = "<object id=\"1\" type=\"model\"><mesh><vertices>";
    // x equals the vertex number, so a vertex can be recognised after the split.
    for (int v = 0; v < 140; ++v)
        object += "<vertex x=\"" + std::to_string(v) + "\" y=\"" + std::to_string(v % 7) +
                  "\" z=\"" + std::to_string(v % 3) + "\"/>";
    object += "</vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/>";
    // Triangle t uses the vertices t, t + 1 and t + 2. The last, t = 128, reaches 130, so these 29
    // triangles use 100 to 130. The vertices 3 to 99 and 131 to 139 belong to no triangle.
    for (int t = 100; t < 129; ++t)
        object += "<triangle v1=\"" + std::to_string(t) + "\" v2=\"" + std::to_string(t + 1) +
                  "\" v3=\"" + std::to_string(t + 2) + "\"/>";
    object += "</triangles></mesh></object>";
    LegacyRead read;
    // The first volume takes triangle 0 alone; the second takes ids 1 to 29.
    legacy_read(read, scratch, "range.3mf",
                legacy_test::model_xml(object, legacy_test::item(1), legacy_test::version_1),
                legacy_config("<object id=\"1\"><volume firstid=\"0\" lastid=\"0\"/>"
                              "<volume firstid=\"1\" lastid=\"29\"/></object>"));
    ASSERT_TRUE(read.loaded) << ::testing::PrintToString(read.importer.errors);
    const IndexedMesh& its = read.model.objects.front()->volumes[1]->mesh().its;
    EXPECT_EQ(its.vertices.size(), 31u);
    // The first kept vertex is number 100 of the file.
    EXPECT_EQ(its.vertices.front().x(), 100.f);
    int highest = 0;
    for (const Vec3i32& face : its.indices)
        highest = std::max(highest, face.maxCoeff());
    // The indices are counted anew from the start of the range, so vertex 130 becomes 130 - 100 =
    // 30.
    EXPECT_EQ(highest, 30);
}

TEST(Legacy3mfLoadDriver, InstancesBecomeObjects) {
    testing_support::ScratchDir scratch;
    {
        SCOPED_TRACE("no version: three build items");
        LegacyRead read;
        // Three items place the one object. Without a version each placement is put into its own
        // copy of the mesh, so three objects result.
        legacy_read(read, scratch, "old.3mf",
                    legacy_test::model_xml(legacy_test::tetra_object(1),
                                           legacy_test::item(1, "1 0 0 0 1 0 0 0 1 10 0 0") +
                                               legacy_test::item(1, "1 0 0 0 1 0 0 0 1 20 0 0") +
                                               legacy_test::item(1, "1 0 0 0 1 0 0 0 1 30 0 0")));
        ASSERT_TRUE(read.loaded) << ::testing::PrintToString(read.importer.errors);
        ASSERT_EQ(read.model.objects.size(), 3u);
        std::vector<float> xs;
        for (const ModelObject* object : read.model.objects) {
            ASSERT_EQ(object->instances.size(), 1u);
            ASSERT_EQ(object->volumes.size(), 1u);
            EXPECT_EQ(object->volumes.front()->mesh().its.indices.size(), 4u);
            // The placement moved into the mesh.
            EXPECT_TRUE(object->instances.front()->get_matrix().isApprox(Transform3d::Identity()));
            xs.push_back(object->volumes.front()->mesh().its.vertices[0].x());
        }
        // The values are sorted so that the check does not depend on the order of the objects.
        // Vertex 0 lies at x = 0 in the file, so its x equals the placement.
        std::sort(xs.begin(), xs.end());
        EXPECT_EQ(xs, (std::vector<float>{10.f, 20.f, 30.f}));
    }
    {
        SCOPED_TRACE("version 1: two instances");
        LegacyRead read;
        // With version 1 the placements stay on the instances, but each instance still becomes an
        // object.
        legacy_read(read, scratch, "new.3mf",
                    legacy_test::model_xml(legacy_test::tetra_object(1),
                                           legacy_test::item(1, "1 0 0 0 1 0 0 0 1 10 0 0") +
                                               legacy_test::item(1, "1 0 0 0 1 0 0 0 1 20 0 0"),
                                           legacy_test::version_1));
        ASSERT_TRUE(read.loaded);
        ASSERT_EQ(read.model.objects.size(), 2u);
        EXPECT_EQ(read.model.objects[0]->instances.front()->get_offset(), Vec3d(10., 0., 0.));
        EXPECT_EQ(read.model.objects[1]->instances.front()->get_offset(), Vec3d(20., 0., 0.));
        EXPECT_EQ(read.model.objects[0]->volumes.front()->mesh().its.vertices,
                  read.model.objects[1]->volumes.front()->mesh().its.vertices);
        EXPECT_EQ(read.model.objects[0]->volumes.front()->mesh().its.indices,
                  read.model.objects[1]->volumes.front()->mesh().its.indices);
    }
}

TEST(Legacy3mfLoadDriver, EntryPointFixesConfigurationAndReportsFailures) {
    testing_support::ScratchDir scratch;
    const std::string path = scratch.path("fix.3mf");
    ASSERT_TRUE(legacy_test::write_archive(
        path, {{"3D/3dmodel.model",
                legacy_test::model_xml(legacy_test::tetra_object(1), legacy_test::item(1),
                                       legacy_test::version_1)}}));
    DynamicPrintConfig config;
    // The value is set before the load and the archive holds no settings, so what is checked
    // afterwards comes from the correction made by load_legacy_3mf: brim_object_gap receives the
    // 0.2.
    config.set_from_text("elefant_foot_compensation", "0.2");
    SubstitutionLog substitutions;
    Model model;
    ASSERT_TRUE(load_legacy_3mf(path, config, substitutions, &model, true));
    ASSERT_TRUE(config.has("brim_object_gap"));
    EXPECT_EQ(config.serialize_option("brim_object_gap"), "0.2");

    // The archive is written again under the same path, now with a volume element outside any
    // object.
    ASSERT_TRUE(legacy_test::write_archive(
        path,
        {{"3D/3dmodel.model", legacy_test::model_xml(legacy_test::tetra_object(1),
                                                     legacy_test::item(1), legacy_test::version_1)},
         {"Metadata/Plyvex_PE_model.config", legacy_config("<volume/>")}}));
    Legacy3mfImporter importer;
    Model failed;
    EXPECT_FALSE(importer.load(path, failed, substitutions, true));
    ASSERT_FALSE(importer.errors.empty());
    // The cause is reported first and the summary of the failed entry last.
    EXPECT_EQ(importer.errors.back(), "Archive does not contain a valid model config");
    EXPECT_EQ(importer.errors.front(), "Cannot assign volume to a valid object");
    Model missing;
    // A file that does not exist gives false and no exception.
    EXPECT_FALSE(
        load_legacy_3mf(scratch.path("missing.3mf"), config, substitutions, &missing, true));
}

TEST(Legacy3mfProbe, RecognisesTheLegacyWritersByTheirApplicationValue) {
    testing_support::ScratchDir scratch;
    const std::string application = "<metadata name=\"Application\">DravoSlicer-2.4.0</metadata>\n";
    // Only the text inside the metadata element named Application decides. A description with the
    // same word, in front of it or behind it, does not count, nor does an attribute value. The
    // relationships entry of the project layout rules a file out even with the right application,
    // and text cut off in the middle gives false rather than an exception.
    const struct {
        const char* name;
        legacy_test::Entries entries;
        bool legacy;
    } cases[] = {
        {"other application",
         {{"3D/3dmodel.model", legacy_test::model_xml(legacy_test::tetra_object(1),
                                                      legacy_test::item(1), application)}},
         true},
        {"a description naming the other application",
         {{"3D/3dmodel.model",
           legacy_test::model_xml(legacy_test::tetra_object(1), legacy_test::item(1),
                                  "<metadata name=\"Application\">Other</metadata>\n<metadata "
                                  "name=\"Description\">made in DravoSlicer</metadata>\n")}},
         false},
        {"a description before the application",
         {{"3D/3dmodel.model",
           legacy_test::model_xml(
               legacy_test::tetra_object(1), legacy_test::item(1),
               "<metadata name=\"Description\">DravoSlicer</metadata>\n"
               "<metadata name=\"Application\">MirelStudio-1.9.1</metadata>\n")}},
         false},
        {"attribute values do not count",
         {{"3D/3dmodel.model",
           legacy_test::model_xml(
               legacy_test::tetra_object(1), legacy_test::item(1),
               "<metadata name=\"Application\" value=\"DravoSlicer\"></metadata>\n")}},
         false},
        {"project layout",
         {{"3D/3dmodel.model",
           legacy_test::model_xml(legacy_test::tetra_object(1), legacy_test::item(1), application)},
          {"3D/_rels/3dmodel.model.rels", "<Relationships/>"}},
         false},
        {"no model entry",
         {{"3D/other.model", legacy_test::model_xml(legacy_test::tetra_object(1),
                                                    legacy_test::item(1), application)}},
         false},
        {"malformed model",
         {{"3D/3dmodel.model", "<model><metadata name=\"Application\">Dra"}},
         false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path = scratch.path("probe.3mf");
        ASSERT_TRUE(legacy_test::write_archive(path, test.entries));
        Legacy3mfProbe probe;
        EXPECT_EQ(probe.is_legacy_layout(path), test.legacy);
    }
    Model model;
    ModelObject* object = model.add_object();
    object->add_volume(TriangleMesh(test::tetrahedron()));
    object->add_instance();
    const std::string ours = scratch.path("ours.3mf");
    // Writes a file with the legacy writer and has the probe judge it, so the two must be changed
    // together.
    ASSERT_TRUE(store_legacy_3mf(ours, &model, nullptr, true, nullptr, true));
    // The legacy writer's own files are of its layout.
    Legacy3mfProbe probe;
    EXPECT_TRUE(probe.is_legacy_layout(ours));
    Legacy3mfProbe absent;
    // A missing file is answered with false as well.
    EXPECT_FALSE(absent.is_legacy_layout(scratch.path("absent.3mf")));
}

} // namespace
} // namespace Plyvex
