/*
 * Writes models to 3MF archives in scratch directories, reads them back and compares geometry,
 * placement, paint and volume types, then feeds the importer archives it must refuse. Data runs
 * from a Model through store_legacy_3mf or a hand-built XML entry to a file, and from there
 * through load_legacy_3mf, the project entry or Legacy3mfImporter into a fresh Model. Tests that
 * use the project entry share the installed set of readers, so they save that set, install the
 * legacy readers, read, and put the old set back. The closing test alters sizes or cuts bytes and
 * expects a reported error or an exception.
 */
#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/loaders/SubstitutionLog.hpp"
#include "engine/format/Legacy3mf.hpp"
#include "engine/format/Legacy3mfImporter.hpp"
#include "engine/format/tests/LegacyArchives.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ProjectLoading.hpp"
#include "engine/model/Transformation.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace Plyvex {
namespace {

// Two painted volumes (one a modifier) placed once, and a plain object placed twice.
void legacy_round_trip_model(Model& model, bool paint) {
    ModelObject* object = model.add_object();
    object->name = "Painted";
    for (int k = 0; k < 2; ++k) {
        ModelVolume* volume = object->add_volume(
            TriangleMesh(test::cube(10.f, Vec3f(0.1f * float(k), 0.3f, 5.f))),
            k == 0 ? ModelVolumeType::MODEL_PART : ModelVolumeType::PARAMETER_MODIFIER);
        // The two volumes get different matrices, since 1.5 * k and 0.3 * k are zero for the first
        // and not for the second. Values such as 0.1 and 0.3 have no exact binary form, so the
        // placed vertices need rounding and put the bit comparison in legacy_expect_same_object to
        // work.
        volume->set_transformation_matrix(
            transformation_compose_init(Vec3d(1.5 * k, -2.25, 0.1), Vec3d(0., 0., 0.3 * k),
                                        Vec3d(1., 1.25, 1.), Vec3d(1., 1., 1.)));
        volume->name = "v" + std::to_string(k);
        if (paint) {
            // Supports, seam and colour paint sit on different triangles (0, 3 and 4) with
            // different strings, so a reader that swapped two kinds or shifted the triangle index
            // would fail the equals checks.
            volume->supported_facets.triangle_from_hex(0, "4");
            volume->seam_facets.triangle_from_hex(3, "8");
            volume->mmu_segmentation_facets.triangle_from_hex(4, "849");
        }
    }
    object->add_instance()->transformation.set_offset(Vec3d(100., 50., 0.));
    // Added second on purpose: the round-trip test finds the painted object at index 0 and the two
    // placements of this one at indices 1 and 2.
    ModelObject* plain = model.add_object();
    plain->name = "Plain";
    plain->add_volume(TriangleMesh(test::cube(4.f)));
    plain->add_instance()->transformation.set_offset(Vec3d(1., 2., 0.));
    plain->add_instance()->transformation.set_offset(Vec3d(3., 4., 0.));
}

// Compares one saved object with its loaded counterpart, volume by volume in order. A failed
// ASSERT leaves only this function, and the calling test carries on.
void legacy_expect_same_object(const ModelObject& saved, const ModelObject& loaded) {
    // Fatal because the loop below uses the same index in both volume lists.
    ASSERT_EQ(saved.volumes.size(), loaded.volumes.size());
    EXPECT_EQ(saved.name, loaded.name);
    for (size_t v = 0; v < saved.volumes.size(); ++v) {
        SCOPED_TRACE("volume " + std::to_string(v));
        const ModelVolume& a = *saved.volumes[v];
        const ModelVolume& b = *loaded.volumes[v];
        EXPECT_EQ(a.name, b.name);
        ASSERT_EQ(a.mesh().its.vertices.size(), b.mesh().its.vertices.size());
        // Written in object coordinates: the loaded mesh holds the placed floats.
        for (size_t i = 0; i < a.mesh().its.vertices.size(); ++i) {
            // The product is taken in double and narrowed to float once at the end. Multiplying in
            // float could round differently in the last bit and fail the comparison below.
            const Vec3f placed =
                (a.get_matrix() * a.mesh().its.vertices[i].cast<double>()).cast<float>();
            // Comparing bit patterns is stricter than comparing floats: 0.0 and -0.0 count as
            // different, and a last digit lost in the XML text shows up.
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(std::bit_cast<uint32_t>(placed[c]),
                          std::bit_cast<uint32_t>(b.mesh().its.vertices[i][c]))
                    << "vertex " << i;
        }
        // Triangle order has to survive too, because paint is attached by triangle index.
        EXPECT_EQ(a.mesh().its.indices, b.mesh().its.indices);
        // The placement is already in the vertices, so a matrix other than identity would apply it
        // twice. The saved matrix is kept in source.transform, checked next to a relative
        // tolerance close to double rounding.
        EXPECT_TRUE(b.get_matrix().isApprox(Transform3d::Identity()));
        EXPECT_TRUE(b.source.transform.isApprox(a.get_matrix(), 1e-15));
        EXPECT_TRUE(a.supported_facets.equals(b.supported_facets));
        EXPECT_TRUE(a.seam_facets.equals(b.seam_facets));
        EXPECT_TRUE(a.mmu_segmentation_facets.equals(b.mmu_segmentation_facets));
    }
}

TEST(Legacy3mfRoundTrip, OurReaderGetsBackWhatWasWritten) {
    testing_support::ScratchDir scratch;
    for (const bool paint : {true, false}) {
        SCOPED_TRACE(paint ? "painted" : "unpainted");
        Model saved;
        legacy_round_trip_model(saved, paint);
        const std::string path = scratch.path(paint ? "painted.3mf" : "plain.3mf");
        ASSERT_TRUE(store_legacy_3mf(path, &saved, nullptr, true, nullptr, true));
        const std::string xml = legacy_test::entry_text(path, "3D/3dmodel.model");
        // Checked both ways: the painted run must contain the attribute, and the unpainted run
        // must not contain it. The painting version below follows the same rule.
        EXPECT_EQ(xml.find("plyvexpe:custom_supports") != std::string::npos, paint);
        EXPECT_EQ(xml.find("plyvexpe:MmPaintingVersion") != std::string::npos, paint);
        // Read as the mesh repair does: no version check.
        Model loaded;
        DynamicPrintConfig config;
        SubstitutionLog substitutions;
        ASSERT_TRUE(load_legacy_3mf(path, config, substitutions, &loaded, false));
        // Two saved objects come back as three, because each placement becomes an object of its
        // own: one for the painted object and two for the plain one.
        ASSERT_EQ(loaded.objects.size(), 3u);
        legacy_expect_same_object(*saved.objects[0], *loaded.objects[0]);
        // The modifier stays a modifier through the repair round trip.
        EXPECT_EQ(loaded.objects[0]->volumes[1]->type(), ModelVolumeType::PARAMETER_MODIFIER);
        // Exact equality works here because these offsets are whole numbers, which pass through
        // decimal text without rounding.
        EXPECT_EQ(loaded.objects[0]->instances.front()->get_offset(), Vec3d(100., 50., 0.));
        EXPECT_EQ(loaded.objects[1]->instances.front()->get_offset(), Vec3d(1., 2., 0.));
        EXPECT_EQ(loaded.objects[2]->instances.front()->get_offset(), Vec3d(3., 4., 0.));
        EXPECT_EQ(loaded.objects[0]->volumes[0]->source.input_file, path);
    }
}

TEST(Legacy3mfRoundTrip, ReachableThroughTheProjectEntry) {
    testing_support::ScratchDir scratch;
    // Keeps the current readers so that they can be restored after the read.
    const ProjectReaders previous = project_readers();
    install_legacy_3mf_readers();
    const std::string path = scratch.path("other.3mf");
    ASSERT_TRUE(legacy_test::write_archive(
        path, {{"3D/3dmodel.model",
                legacy_test::model_xml(
                    legacy_test::tetra_object(1), legacy_test::item(1),
                    "<metadata name=\"Application\">DravoSlicer-2.4.0-alpha2</metadata>\n")}}));
    DynamicPrintConfig config;
    SubstitutionLog substitutions;
    int32_t file_type = -1;
    PlateDataList plates;
    ProjectPresets presets;
    SemverRecord version;
    std::unique_ptr<Model> model = read_model_from_archive(
        path, config, substitutions, file_type, 0, plates, presets, version, {}, nullptr);
    // Restored straight after the read and ahead of the checks below, since a failing ASSERT
    // returns from the test and would leave the legacy readers in place for later tests.
    set_project_readers(previous);
    EXPECT_EQ(file_type, ProjectFileLegacy);
    ASSERT_EQ(model->objects.size(), 1u);
    EXPECT_EQ(model->objects.front()->volumes.front()->mesh().its.indices.size(), 4u);
    // The expected name is the archive's file name without its extension: other.3mf gives "other".
    EXPECT_EQ(model->objects.front()->name, "other");
}

// Takes the same route as the test above, but with an archive from store_legacy_3mf. The two
// volumes must stay separate within one object, with the second still a modifier.
TEST(Legacy3mfRoundTrip, OwnFilesComeBackThroughTheProjectEntryWithTheirVolumes) {
    testing_support::ScratchDir scratch;
    const ProjectReaders previous = project_readers();
    install_legacy_3mf_readers();
    Model written;
    ModelObject* object = written.add_object();
    object->name = "pair";
    object->add_volume(TriangleMesh(test::tetrahedron()));
    ModelVolume* modifier = object->add_volume(TriangleMesh(test::tetrahedron()));
    modifier->set_type(ModelVolumeType::PARAMETER_MODIFIER);
    object->add_instance();
    const std::string path = scratch.path("ours.3mf");
    ASSERT_TRUE(store_legacy_3mf(path, &written, nullptr, true, nullptr, true));
    DynamicPrintConfig config;
    SubstitutionLog substitutions;
    int32_t file_type = -1;
    PlateDataList plates;
    ProjectPresets presets;
    SemverRecord version;
    std::unique_ptr<Model> model = read_model_from_archive(
        path, config, substitutions, file_type, 0, plates, presets, version, {}, nullptr);
    set_project_readers(previous);
    EXPECT_EQ(file_type, ProjectFileLegacy);
    ASSERT_EQ(model->objects.size(), 1u);
    ASSERT_EQ(model->objects.front()->volumes.size(), 2u);
    EXPECT_EQ(model->objects.front()->volumes[1]->type(), ModelVolumeType::PARAMETER_MODIFIER);
}

TEST(Legacy3mfRoundTrip, DebianTestFilesLoadOrFailClearly) {
    const struct {
        const char* path;
        const char* package;
        bool loads;
        // Expected total over the volumes of the loaded model. Zero means no exact count is known;
        // a file that loads must still have at least one triangle.
        size_t triangles;
    } files[] = {
        {"/usr/share/assimp/models/3MF/box.3mf", "assimp-testmodels", true, 12},
        {"/usr/share/openscad/testdata/scad/3D/features/import.3mf", "openscad-testing-data", true,
         0},
        // Plain XML under a .3mf name: not an archive.
        {"/usr/share/openscad/regression/3mfexport/3mf-export-expected.3mf",
         "openscad-testing-data", false, 0},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        // These files come from optional system packages. GTEST_SKIP returns from the whole test,
        // so the first absent file also ends the checks for the entries after it.
        if (!std::filesystem::exists(file.path)) {
            GTEST_SKIP() << file.package << " is not installed";
        }
        Legacy3mfImporter importer;
        Model model;
        SubstitutionLog substitutions;
        const bool loaded = importer.load(file.path, model, substitutions, true);
        EXPECT_EQ(loaded, file.loads) << ::testing::PrintToString(importer.errors);
        if (!file.loads) {
            // The list must hold exactly this one error, so a second message would fail as well.
            EXPECT_EQ(importer.errors, std::vector<std::string>{"Unable to open the file"});
            continue;
        }
        ASSERT_FALSE(model.objects.empty());
        size_t triangles = 0;
        for (const ModelObject* object : model.objects) {
            EXPECT_EQ(object->instances.size(), 1u);
            for (const ModelVolume* volume : object->volumes)
                triangles += volume->mesh().its.indices.size();
        }
        if (file.triangles != 0) {
            EXPECT_EQ(triangles, file.triangles);
        }
        EXPECT_GT(triangles, 0u);
        // Loading and layout detection are separate questions: the importer accepts these files,
        // yet the probe must not take them for the legacy layout.
        Legacy3mfProbe probe;
        EXPECT_FALSE(probe.is_legacy_layout(file.path));
    }
}

// Each hostile archive fails with an error naming the problem, at once.
TEST(Legacy3mfHostile, BombsTruncationsAndFanOutFailFast) {
    testing_support::ScratchDir scratch;
    // Accepts both ways of failing, a false return or an exception, and gathers the text of either
    // into one message. If the load succeeds the message stays empty, so the search for the
    // expected text fails the test.
    const auto fails_fast = [&](const std::string& path, const std::string& expected) {
        // A steady clock cannot jump when the system time is adjusted, so the one-second limit
        // measures real elapsed time.
        const auto start = std::chrono::steady_clock::now();
        Legacy3mfImporter importer;
        Model model;
        SubstitutionLog substitutions;
        std::string message;
        try {
            if (!importer.load(path, model, substitutions, true))
                for (const std::string& error : importer.errors)
                    message += error + "\n";
        } catch (const std::exception& error) {
            message = error.what();
            // Errors recorded before the throw are added, so the expected text may come from
            // either source.
            for (const std::string& text : importer.errors)
                message += "\n" + text;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << path;
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    };

    // Ten levels of ten components each: 10^9 instances from a few lines.
    std::string resources = legacy_test::tetra_object(1);
    // Each object refers ten times to the one below it. Object 2 stands for 10 copies of the
    // tetrahedron, object 3 for 100, and object 9, the only build item, for 10^8, far above the
    // limit of 1000000 named in the expected error.
    for (int level = 2; level <= 9; ++level) {
        resources += "<object id=\"" + std::to_string(level) + "\" type=\"model\"><components>";
        for (int k = 0; k < 10; ++k)
            resources += "<component objectid=\"" + std::to_string(level - 1) + "\"/>";
        resources += "</components></object>\n";
    }
    const std::string fan_out = scratch.path("fanout.3mf");
    ASSERT_TRUE(legacy_test::write_archive(
        fan_out, {{"3D/3dmodel.model", legacy_test::model_xml(resources, legacy_test::item(9),
                                                              legacy_test::version_1)}}));
    fails_fast(fan_out, "Build items reach more than 1000000 instances at object 9");

    // A bomb declaring fewer bytes than it inflates to.
    std::string model = legacy_test::model_xml(legacy_test::tetra_object(1), legacy_test::item(1),
                                               legacy_test::version_1);
    // Adds 64 MiB of spaces between elements. The XML stays well formed, and such a long run of
    // one character compresses to very little.
    model.insert(model.find("<resources>"), size_t(64) << 20, ' ');
    const std::string honest = scratch.path("honest.3mf");
    ASSERT_TRUE(legacy_test::write_archive(honest, {{"3D/3dmodel.model", model}}));
    const std::string bomb = scratch.path("bomb.3mf");
    // The real size is replaced by 4096, so the entry inflates to over 64 MiB against a declared 4
    // KiB. The temporary stream closes at the end of this statement, so the file is complete
    // before fails_fast opens it.
    std::ofstream(bomb, std::ios::binary) << legacy_test::with_size_replaced(
        testing_support::file_bytes(honest), uint32_t(model.size()), 4096);
    fails_fast(bomb, "3D/3dmodel.model");

    // The same configuration entry declaring more than it holds.
    const std::string config = "<?xml version=\"1.0\"?>\n<config><object id=\"1\"/></config>\n";
    const std::string short_config = scratch.path("config.3mf");
    ASSERT_TRUE(legacy_test::write_archive(
        short_config,
        {{"3D/3dmodel.model", legacy_test::model_xml(legacy_test::tetra_object(1),
                                                     legacy_test::item(1), legacy_test::version_1)},
         {"Metadata/Plyvex_PE_model.config", config}}));
    const std::string lying = scratch.path("lying.3mf");
    // Here the lie goes the other way: a config of under a hundred bytes claims 1 GiB. A reader
    // that reserved memory or waited for the declared amount would not fail cleanly within the
    // second.
    std::ofstream(lying, std::ios::binary) << legacy_test::with_size_replaced(
        testing_support::file_bytes(short_config), uint32_t(config.size()), 1u << 30);
    fails_fast(lying, "Archive does not contain a valid model config");

    // Cut at every 64 bytes: never a success, never a crash.
    const std::string whole = testing_support::file_bytes(short_config);
    // Begins with an empty file and stops short of the full length, so no pass sees the whole
    // archive. A ZIP keeps its directory at the end, which is the part a cut removes first.
    for (size_t size = 0; size < whole.size(); size += 64) {
        const std::string cut = scratch.path("cut.3mf");
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << whole.substr(0, size);
        Legacy3mfImporter importer;
        Model partial;
        SubstitutionLog substitutions;
        // A false return and a FileIOError are both accepted. Another exception type is not caught
        // here and fails the test.
        try {
            EXPECT_FALSE(importer.load(cut, partial, substitutions, true)) << size;
        } catch (const FileIOError&) {
        }
    }
}

} // namespace
} // namespace Plyvex
