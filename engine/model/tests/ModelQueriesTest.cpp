/*
 * Checks what a model answers about its contents: export names, mesh statistics, merged meshes and
 * boxes, and how translation, materials and painting resets change them. Each test fills a local
 * Model with objects, volumes and instances and compares the answers with values worked out by
 * hand from cubes. The add calls return pointers into that model, so they are used only while it
 * lives.
 */
#include "engine/model/Model.hpp"
#include "engine/model/ModelMaterial.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace Plyvex {
namespace {

using test::cube_mesh;

// A plain name goes into the input file's folder, a name with a folder in it is taken as it is, an
// empty name gives way to the input file, and without an input file the name stands alone.
TEST(ModelQueries, ExportNames) {
    struct Case {
        const char* name;
        const char* input_file;
        std::string expected;
    };
    const Case cases[] = {
        {"cube", "C:/data/part.stl",
         std::filesystem::path("C:/data/cube").make_preferred().string()},
        {"out/cube", "C:/data/part.stl", "out/cube"},
        {"", "C:/data/part.stl", "C:/data/part.stl"},
        {"cube", "", "cube"},
    };
    for (const Case& c : cases) {
        Model model;
        ModelObject* object = model.add_object();
        object->name = c.name;
        object->input_file = c.input_file;
        EXPECT_EQ(object->export_file_name(), c.expected) << c.name << " from " << c.input_file;
    }

    // None of the first three objects can lend its name: one has its only instance partly outside,
    // one has nothing to be named after, and one has its only instance switched off.
    Model model;
    ModelObject* half_out = model.add_object();
    half_out->name = "half";
    half_out->add_instance()->print_volume_state = ModelInstancePrintVolumeState::PartlyOutside;
    model.add_object()->add_instance(); // no name, no input file
    ModelObject* off = model.add_object();
    off->name = "off";
    off->add_instance()->printable = false;
    EXPECT_EQ(model.proposed_export_name(), "");
    ModelObject* good = model.add_object();
    good->name = "good";
    good->add_instance()->print_volume_state = ModelInstancePrintVolumeState::FullyOutside;
    // One default instance is enough to make the object count, even beside one that is fully
    // outside.
    good->add_instance();
    EXPECT_EQ(model.proposed_export_name(), "good");
}

TEST(ModelQueries, StatisticsAndRepairCounts) {
    Model model;
    ModelObject* object = model.add_object();
    object->add_volume(TriangleMesh(test::cube(10), MeshRepairCounts{1, 2, 3, 4, 5}));
    // The modifier's repair count joins the sum, 1 + 1 = 2 in the first field, while its volume
    // and its part stay out.
    object->add_volume(TriangleMesh(test::cube(4), MeshRepairCounts{1, 0, 0, 0, 0}),
                       ModelVolumeType::PARAMETER_MODIFIER);
    Transformation scaled;
    scaled.set_scaling_factor(Vec3d(2, 2, 2));
    object->add_instance()->transformation = scaled;

    const IndexedMeshStats stats = object->mesh_stats();
    // The instance doubles the edge of 10, which gives 20 x 20 x 20 = 8000.
    EXPECT_NEAR(stats.volume, 8000.f, 1e-2);
    EXPECT_EQ(stats.number_of_parts, 1);
    EXPECT_EQ(stats.open_edges, 0);
    EXPECT_EQ(stats.repaired_errors, (MeshRepairCounts{2, 2, 3, 4, 5}));
    EXPECT_EQ(stats.number_of_facets, 0u);
    EXPECT_EQ(object->repaired_errors_count(0), 15);
    EXPECT_EQ(object->repaired_errors_count(1), 1);
    EXPECT_EQ(object->repaired_errors_count(-1), 16);
    EXPECT_THROW(object->repaired_errors_count(2), InvalidArgument);
}

TEST(ModelQueries, MergedMeshes) {
    Model model;
    ModelObject* object = model.add_object();
    object->add_volume(cube_mesh());
    ModelVolume* mirrored = object->add_volume(cube_mesh());
    // Eigen applies the step appended last first, so x becomes 20 - x and the corner at -5 lands
    // at 25.
    Transform3d mirror = Transform3d::Identity();
    mirror.translate(Vec3d(20, 0, 0));
    mirror.scale(Vec3d(-1, 1, 1));
    mirrored->set_transformation_matrix(mirror);
    object->add_volume(cube_mesh(50), ModelVolumeType::NEGATIVE_VOLUME);

    const IndexedMesh merged = object->raw_indexed_mesh();
    ASSERT_EQ(merged.vertices.size(), 16u);
    ASSERT_EQ(merged.indices.size(), 24u);
    const IndexedMesh cube = test::cube(10);
    for (size_t f = 0; f < 12; ++f) {
        EXPECT_EQ(merged.indices[f], cube.indices[f]);
        const Vec3i32& face = cube.indices[f];
        // Mirroring turns a facet inside out, so its first two corners are swapped to keep it
        // facing outward. The indices move up by the 8 vertices of the first cube.
        EXPECT_EQ(merged.indices[12 + f], Vec3i32(face[1] + 8, face[0] + 8, face[2] + 8));
    }
    EXPECT_EQ(merged.vertices[8], Vec3f(25, -5, -5));
    EXPECT_NEAR(TriangleMesh(merged).stats.volume, 2000.f, 1e-2); // both wound outward

    const TriangleMesh raw = object->raw_mesh();
    EXPECT_EQ(raw.its.vertices.size(), 16u);
    EXPECT_NEAR(raw.stats.volume, 0.f, 1e-2); // no left-handed fix: the mirrored part counts -1000
}

TEST(ModelQueries, TranslationMaterialsAndPainting) {
    Model model;
    ModelObject* object = model.add_object();
    ModelVolume* volume = object->add_volume(cube_mesh());
    object->add_instance();
    const BoundingBox3d raw = object->raw_bounding_box();
    const BoundingBox3d before = object->instances_bounding_box();
    object->translate(1, 2, 3);
    EXPECT_EQ(volume->get_matrix().translation(), Vec3d(1, 2, 3));
    EXPECT_EQ(object->instances_bounding_box().min, before.min + Vec3d(1, 2, 3));
    EXPECT_EQ(object->raw_bounding_box().min, raw.min);

    ModelMaterial source(nullptr);
    source.attributes["colour"] = "red";
    volume->set_material("m", source);
    ASSERT_NE(volume->material(), nullptr);
    EXPECT_EQ(volume->material()->attributes.at("colour"), "red");
    // The stored material belongs to the model although the source was built without one, and it
    // keeps the source's id.
    EXPECT_EQ(volume->material()->get_model(), &model);
    EXPECT_EQ(volume->material()->id(), source.id());
    const ModelMaterial held = *volume->material();
    source.attributes["colour"] = "blue";
    volume->set_material("m", source);
    EXPECT_EQ(volume->material()->attributes.at("colour"), "blue");
    // The argument refers to the very entry being replaced, so its content has to survive the
    // replacement.
    volume->set_material("m", *volume->material()); // replacing a material by itself
    EXPECT_EQ(volume->material()->attributes.at("colour"), "blue");
    EXPECT_EQ(model.materials.size(), 1u);

    volume->seam_facets.triangle_from_hex(0, "4");
    volume->exterior_facets.triangle_from_hex(0, "4");
    const uint64_t stamp = volume->supported_facets.timestamp();
    // Supports are stamped before the seam, and get a fresh timestamp although nothing was painted
    // there. The exterior painting is left alone.
    volume->reset_painting();
    EXPECT_TRUE(volume->seam_facets.empty());
    EXPECT_FALSE(volume->exterior_facets.empty());
    EXPECT_GT(volume->supported_facets.timestamp(), stamp);
    EXPECT_LT(volume->supported_facets.timestamp(), volume->seam_facets.timestamp());

    EXPECT_EQ(model_volume_type_name(ModelVolumeType(7)), "normal_part");
    EXPECT_EQ(model_volume_type_from_name("Normal_part"), ModelVolumeType::MODEL_PART);
}

} // namespace
} // namespace Plyvex
