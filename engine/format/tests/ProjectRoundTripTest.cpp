/*
 * Builds models in memory, writes them as 3MF packages and checks what two independent readers,
 * our own importer and lib3mf, make of them. A painted cube object feeds the cube tests, and the
 * elephant test loads a large mesh instead. Geometry is held to exact floats, while placements get
 * a tolerance because the format writes them with fewer digits. The parameterized tests run once
 * with the model in a single part and once split. Where lib3mf is missing its checks are skipped,
 * but only after the package has been written and asserted.
 */
#include "engine/format/ProjectDescription.hpp"
#include "engine/format/tests/ProjectPackage.hpp"
#include "engine/model/Transformation.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/Lib3mfCheck.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <optional>

namespace Plyvex {
namespace {

// A cube of three volumes, painted on a few facets, placed twice.
void round_trip_painted_cube(Model& model, bool face_properties = true) {
    ModelObject* object = model.add_object();
    object->name = "N";
    for (int k = 0; k < 3; ++k) {
        // Multiples of 12.3456789f give coordinates with no short decimal form, such as about
        // 24.69 for k = 2, so a writer that drops digits fails the bit comparison.
        IndexedMesh mesh = test::cube(10.f, Vec3f(float(k) * 12.3456789f, 0.1f, 5.f));
        if (face_properties) {
            // One attribute per triangle must exist before facets 1 and 2 are set, or the indexing
            // would run past the end. The remaining facets keep the default attribute.
            mesh.properties.assign(mesh.indices.size(), FaceAttribute{});
            mesh.properties[1] = FaceAttribute{2, 0.5};
            mesh.properties[2] = FaceAttribute{3, 0.};
        }
        ModelVolume* volume = object->add_volume(TriangleMesh(std::move(mesh)));
        // The arguments depend on k so that swapped or shared placements show up: the first vector
        // is (0, -2.25, 0.125) for k = 0 and (3, -2.25, 0.125) for k = 2.
        volume->set_transformation_matrix(
            transformation_compose_init(Vec3d(1.5 * k, -2.25, 0.125), Vec3d(0., 0., 0.3 * k),
                                        Vec3d(1., 1.25, 1.), Vec3d(1., 1., 1.)));
        // Each kind of paint goes on a different facet (0, 3 and 4), none of them a facet with its
        // own attribute, so data landing in the wrong channel is noticed.
        volume->supported_facets.triangle_from_hex(0, "4");
        volume->seam_facets.triangle_from_hex(3, "8");
        volume->mmu_segmentation_facets.triangle_from_hex(4, "849");
    }
    ModelInstance* first = object->add_instance();
    first->transformation.set_offset(Vec3d(100., 50., 0.));
    ModelInstance* second = object->add_instance();
    // The y offset has more digits than the format keeps, and only this instance is unprintable,
    // so the reader must keep the instances apart and in order.
    second->transformation.set_offset(Vec3d(-20., 3.14159265, 0.));
    second->printable = false;
}

// Every float of the volume's mesh in world placement terms: vertices compared
// bit for bit, placements to the six digits the format keeps.
void round_trip_expect_same_volumes(const ModelObject& saved, const ModelObject& loaded) {
    // The size checks guard the indexing below. A fatal assertion leaves only this helper, not the
    // calling test, which carries on with its own checks.
    ASSERT_EQ(saved.volumes.size(), loaded.volumes.size());
    for (size_t v = 0; v < saved.volumes.size(); ++v) {
        SCOPED_TRACE("volume " + std::to_string(v));
        const ModelVolume& a = *saved.volumes[v];
        const ModelVolume& b = *loaded.volumes[v];
        ASSERT_EQ(a.mesh().its.vertices.size(), b.mesh().its.vertices.size());
        // Comparing bit patterns also tells 0 from -0, which a plain float comparison would treat
        // as equal.
        for (size_t i = 0; i < a.mesh().its.vertices.size(); ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(std::bit_cast<uint32_t>(a.mesh().its.vertices[i][c]),
                          std::bit_cast<uint32_t>(b.mesh().its.vertices[i][c]))
                    << "vertex " << i;
        EXPECT_EQ(a.mesh().its.indices, b.mesh().its.indices);
        EXPECT_EQ(a.mesh().its.properties, b.mesh().its.properties);
        EXPECT_TRUE(a.supported_facets.equals(b.supported_facets));
        EXPECT_TRUE(a.seam_facets.equals(b.seam_facets));
        EXPECT_TRUE(a.mmu_segmentation_facets.equals(b.mmu_segmentation_facets));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                // The tolerance is absolute up to 1 and relative above it: 1e-5 for 0.125, but
                // 3e-5 for 3. The loops cover the upper three rows of the matrix, rotation and
                // scale plus the translation column.
                const double x = a.get_matrix().matrix()(r, c);
                EXPECT_NEAR(b.get_matrix().matrix()(r, c), x, 1e-5 * std::max(1., std::abs(x)));
            }
    }
}

// The parameter tells whether the project is written split. GoogleTest builds a new fixture for
// each test run, so each run has its own scratch directory object.
class ProjectRoundTrip : public ::testing::TestWithParam<bool> {
protected:
    testing_support::ScratchDir scratch;
};

TEST_P(ProjectRoundTrip, PaintedCubeComesBackWithPaintPlacementsAndNames) {
    const bool split = GetParam();
    Model saved;
    round_trip_painted_cube(saved);
    saved.model_info = std::make_shared<ModelInfo>();
    // These characters have special meaning in XML, so the name survives only if the writer
    // escapes them and the reader undoes it. The metadata key below does the same for a key.
    saved.model_info->model_name = "Salt & \"Pepper\" <it's>";
    saved.model_info->metadata_items["a\"b&c"] = "d";
    const std::string path = scratch.path("cube.3mf");
    ASSERT_TRUE(project_test::write_project_package(path, saved, split));

    Model loaded;
    _ZNS_3MF_Importer importer;
    // "N" is handed over by object index and set before the volumes are built, which is what the
    // volume names checked below derive from.
    ASSERT_TRUE(project_test::read_project_package(path, loaded, importer, {"N"}))
        << ::testing::PrintToString(importer.errors());
    EXPECT_TRUE(importer.errors().empty()) << ::testing::PrintToString(importer.errors());
    ASSERT_EQ(loaded.objects.size(), 1u);
    const ModelObject& object = *loaded.objects.front();
    round_trip_expect_same_volumes(*saved.objects.front(), object);
    ASSERT_EQ(object.volumes.size(), 3u);
    EXPECT_EQ(object.volumes[0]->name, "N");
    EXPECT_EQ(object.volumes[1]->name, "N_2");
    EXPECT_EQ(object.volumes[2]->name, "N_3");
    ASSERT_EQ(object.instances.size(), 2u);
    EXPECT_TRUE(object.instances[0]->printable);
    EXPECT_FALSE(object.instances[1]->printable);
    // 3.14159265 is expected back as 3.14159. The unrounded value would be about 2.65e-6 off and
    // fail the 1e-9 tolerance, so this pins the number of digits written.
    EXPECT_NEAR(object.instances[1]->get_offset().y(), 3.14159, 1e-9);
    EXPECT_EQ(importer.version, 1);
    EXPECT_EQ(importer.model_info.model_name, saved.model_info->model_name);
    EXPECT_EQ(importer.model_info.metadata_items["a\"b&c"], "d");
    EXPECT_TRUE(importer.is_own_family);
    EXPECT_EQ(loaded.backup_id_of_object(object),
              saved.backup_id_of_object(*saved.objects.front()));
}

// lib3mf's mesh equals ours: every vertex float and the triangle count.
void round_trip_expect_lib3mf_mesh(const testing_support::Lib3mfMesh& read,
                                   const IndexedMesh& its) {
    // Equal counts are needed before indexing by the position in our mesh. Triangles are compared
    // by number alone, not by their vertex indices.
    ASSERT_EQ(read.vertices.size(), its.vertices.size());
    for (size_t i = 0; i < its.vertices.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(read.vertices[i][size_t(c)], its.vertices[i][c]) << "vertex " << i;
    EXPECT_EQ(read.triangles.size(), its.indices.size());
}

// What lib3mf says of our own names: the project's description keys are not
// 3MF's well-known metadata, and our paint, printable and face attributes have
// no namespace prefix. The format keeps both.
bool round_trip_known_warning(const std::string& warning) {
    // The whole text must match, so a warning with another code or wording counts as unexpected.
    return warning == "32946: Unknown Model Metadata." ||
           warning == "32935: Invalid Attribute in namespace.";
}

TEST_P(ProjectRoundTrip, Lib3mfReadsTheProjectWithOnlyTheKnownWarnings) {
    const bool split = GetParam();
    Model saved;
    round_trip_painted_cube(saved);
    const std::string path = scratch.path("cube.3mf");
    ASSERT_TRUE(project_test::write_project_package(path, saved, split));
    const testing_support::Lib3mfReport lenient = testing_support::lib3mf_read(path, false);
    if (!lenient.available)
        GTEST_SKIP() << "lib3mf-dev is not installed";
    ASSERT_TRUE(lenient.read) << lenient.error;
    for (const std::string& warning : lenient.warnings)
        EXPECT_TRUE(round_trip_known_warning(warning)) << warning;
    // The project does carry unprefixed attributes, so an empty list would mean that warnings are
    // not being reported and the loop above proved nothing.
    EXPECT_FALSE(lenient.warnings.empty());
    // One mesh per volume, in volume order, and one build item per instance: three volumes placed
    // twice give 3 and 2, not 6 meshes.
    ASSERT_EQ(lenient.meshes.size(), 3u);
    EXPECT_EQ(lenient.build_items, 2u);
    for (size_t v = 0; v < 3; ++v) {
        const IndexedMesh& its = saved.objects.front()->volumes[v]->mesh().its;
        round_trip_expect_lib3mf_mesh(lenient.meshes[v], its);
    }
}

TEST_P(ProjectRoundTrip, VolumeTypesComeBackFromTheModelFileAlone) {
    Model saved;
    round_trip_painted_cube(saved);
    ModelObject& written = *saved.objects.front();
    // Volume 0 keeps its default type, so the test also shows that the types of its neighbours do
    // not spread to it.
    written.volumes[1]->set_type(ModelVolumeType::PARAMETER_MODIFIER);
    written.volumes[2]->set_type(ModelVolumeType::NEGATIVE_VOLUME);
    const std::string path = scratch.path("types.3mf");
    ASSERT_TRUE(project_test::write_project_package(path, saved, GetParam()));
    // No settings file: the types are all the reader has from the model file.
    Model loaded;
    _ZNS_3MF_Importer importer;
    ASSERT_TRUE(project_test::read_project_package(path, loaded, importer, {"N"}))
        << ::testing::PrintToString(importer.errors());
    ASSERT_EQ(loaded.objects.size(), 1u);
    const ModelObject& object = *loaded.objects.front();
    ASSERT_EQ(object.volumes.size(), 3u);
    EXPECT_EQ(object.volumes[0]->type(), ModelVolumeType::MODEL_PART);
    EXPECT_EQ(object.volumes[1]->type(), ModelVolumeType::PARAMETER_MODIFIER);
    EXPECT_EQ(object.volumes[2]->type(), ModelVolumeType::NEGATIVE_VOLUME);
}

// A split project written without the production extension still uses its
// p:path: lib3mf reads it, so the prefix is declared.
TEST(SplitProject, WithoutTheProductionExtensionLib3mfReadsIt) {
    testing_support::ScratchDir scratch;
    Model saved;
    round_trip_painted_cube(saved);
    const std::string path = scratch.path("split.3mf");
    // The flags are split on, production extension off.
    ASSERT_TRUE(project_test::write_project_package(path, saved, true, false));
    const testing_support::Lib3mfReport lenient = testing_support::lib3mf_read(path, false);
    if (!lenient.available)
        GTEST_SKIP() << "lib3mf-dev is not installed";
    ASSERT_TRUE(lenient.read) << lenient.error;
    EXPECT_EQ(lenient.meshes.size(), 3u);
    EXPECT_EQ(lenient.build_items, 2u);
}

INSTANTIATE_TEST_SUITE_P(SingleAndSplit, ProjectRoundTrip, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The names become part of the test names, where GoogleTest allows
                             // only letters, digits and underscores.
                             return info.param ? "Split" : "Single";
                         });

// The refined elephant (88,928 triangles) with every tenth facet painted comes
// back bit for bit through our reader, and lib3mf reads the same mesh.
TEST(ElephantProject, ComesBackBitForBit) {
    std::optional<IndexedMesh> elephant = test::refined_elephant_on_bed();
    if (!elephant)
        GTEST_SKIP() << "libcgal-demo is not installed";
    testing_support::ScratchDir scratch;
    Model saved;
    ModelObject* object = saved.add_object();
    object->name = "elephant";
    ModelVolume* volume = object->add_volume(TriangleMesh(std::move(*elephant)));
    // Facets 0, 20, 40 and so on get "8", while 10, 30, 50 get "C", so two different paint values
    // alternate through the mesh.
    for (int t = 0; t < int(volume->mesh().its.indices.size()); t += 10)
        volume->mmu_segmentation_facets.triangle_from_hex(t, t % 20 == 0 ? "8" : "C");
    object->add_instance()->transformation.set_offset(Vec3d(120., 110., 0.));
    const std::string path = scratch.path("elephant.3mf");
    ASSERT_TRUE(project_test::write_project_package(path, saved, true));

    // Our own reader is checked first, so that half still runs when lib3mf is absent.
    Model loaded;
    _ZNS_3MF_Importer importer;
    ASSERT_TRUE(project_test::read_project_package(path, loaded, importer, {"elephant"}))
        << ::testing::PrintToString(importer.errors());
    ASSERT_EQ(loaded.objects.size(), 1u);
    round_trip_expect_same_volumes(*object, *loaded.objects.front());
    EXPECT_EQ(loaded.objects.front()->volumes.front()->name, "elephant");

    const testing_support::Lib3mfReport read = testing_support::lib3mf_read(path, false);
    if (!read.available)
        GTEST_SKIP() << "lib3mf-dev is not installed";
    ASSERT_TRUE(read.read) << read.error;
    ASSERT_EQ(read.meshes.size(), 1u);
    round_trip_expect_lib3mf_mesh(read.meshes[0], volume->mesh().its);
}

// The backup's per-object file, framed as a package, read by lib3mf in strict
// mode once the paint attributes are stripped.
TEST(ObjectFileStrictly, Lib3mfAcceptsThePerObjectFile) {
    testing_support::ScratchDir scratch;
    Model model;
    // Face attributes are left out because the stripping step removes only paint and printable
    // attributes, and strict reading would meet the rest.
    round_trip_painted_cube(model, false);
    ModelObject* object = model.objects.front();
    const int32_t backup_id = model.backup_id_of_object(*object);
    ExportObjectData data{object, backup_id, 0, "", false, {}};
    // The volume number goes in the upper 16 bits and the backup id in the lower: with backup id 1
    // the volumes get 65537, 131073 and 196609. The ids stay distinct as long as the backup id
    // fits in 16 bits.
    for (size_t v = 0; v < object->volumes.size(); ++v)
        data.volume_ids[object->volumes[v]] =
            int32_t((uint32_t(v + 1) << 16) | uint32_t(backup_id));
    const std::string entry = project_object_entry_name(object->name, backup_id);
    const std::string path = scratch.path("object.3mf");
    _ZNS_3MF_Exporter exporter;
    exporter.production_ext = true;
    exporter.use_backup_ids = true;
    ZipArchive archive;
    ASSERT_TRUE(zip_writer_open(&archive, path));
    ASSERT_TRUE(zip_writer_add_entry(&archive, project_names::content_types_entry,
                                     project_test::content_types_text()));
    // The package is framed by hand since write_package points its relationship at the standard
    // model entry. Here the target must be the same entry name the model is written under below.
    ASSERT_TRUE(exporter._add_relationships_file_to_archive(
        archive, project_names::package_relationships_entry, {entry},
        {project_names::start_part_type}));
    // The map takes a copy of the data, so the volume ids have to be filled in before this.
    std::map<const ModelObject*, ExportObjectData> objects{{object, data}};
    ASSERT_TRUE(
        exporter._add_model_file_to_archive(entry, archive, model, objects, nullptr, nullptr));
    // Closing writes the zip's central directory, without which the copy below could not open the
    // archive.
    ASSERT_TRUE(zip_writer_close(&archive));
    const std::string stripped = scratch.path("stripped.3mf");
    ASSERT_TRUE(project_test::copy_stripped(path, stripped));
    const testing_support::Lib3mfReport strict = testing_support::lib3mf_read(stripped, true);
    if (!strict.available)
        GTEST_SKIP() << "lib3mf-dev is not installed";
    ASSERT_TRUE(strict.read) << strict.error << ::testing::PrintToString(strict.warnings);
    // Unlike the lenient tests, no warning is tolerated here.
    EXPECT_TRUE(strict.warnings.empty()) << ::testing::PrintToString(strict.warnings);
    ASSERT_EQ(strict.meshes.size(), 3u);
    // The object file holds meshes but no placements, although the model has two instances.
    EXPECT_EQ(strict.build_items, 0u);
    round_trip_expect_lib3mf_mesh(strict.meshes[0], object->volumes.front()->mesh().its);
}

} // namespace
} // namespace Plyvex
