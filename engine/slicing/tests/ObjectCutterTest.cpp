/*
 * Cuts a 10 mm cube with horizontal planes and checks which pieces come back, which volumes they
 * carry and how they are placed. The cut helper builds an ObjectCutter for instance 0, runs it
 * while the log is captured, and stores the cutter in a static list because the tests go on using
 * the returned pointers. Pieces are expected in a fixed order: upper, lower, then the dowel. Each
 * test builds its own CubeObject, so volumes added in one test do not reach another.
 */
#include "engine/slicing/ObjectCutter.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/CapturedLog.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace Plyvex {
namespace {

TriangleMesh box_mesh(const Vec3f& min, const Vec3f& max) {
    return TriangleMesh(test::box(min, max));
}

// A 10 mm cube standing on the bed at the origin, placed once.
struct CubeObject {
    Model model;
    // Initialised from model, so it has to stay declared after it: members are constructed in
    // declaration order.
    ModelObject* object = model.add_object();
    CubeObject() {
        object->name = "cube";
        object->add_volume(box_mesh({0, 0, 0}, {10, 10, 10}))->name = "body";
        object->add_instance();
    }
};

// Applies the volume's own matrix but not the instance's, so the heights compared below are in
// object coordinates.
BoundingBox3d placed_bounds(const ModelVolume& volume) {
    return volume.mesh().transformed_bounds(volume.get_matrix());
}

// The default plane, z = 4, splits the cube into unequal parts, so swapped sides show up in the
// sizes. A given printed string is replaced on every call.
ModelObjectPtrs cut(const ModelObject& object, uint32_t flags, double z = 4,
                    std::string* printed = nullptr) {
    static std::vector<std::unique_ptr<ObjectCutter>> cutters; // keep the results alive
    // Behind a unique_ptr a cutter keeps its address when the vector grows, so results of earlier
    // cuts survive later ones in the same test.
    cutters.push_back(
        std::make_unique<ObjectCutter>(&object, 0, offset_transform(Vec3d(0, 0, z)), flags));
    // Capture starts after the cutter is constructed, so only what cut_with_plane logs ends up in
    // the text.
    testing_support::start_log_capture();
    ModelObjectPtrs result = cutters.back()->cut_with_plane();
    const std::string out = testing_support::take_log_capture();
    if (printed != nullptr)
        *printed = out;
    return result;
}

TEST(ObjectCutter, KeepsTheAskedSides) {
    CubeObject cube;
    std::string printed;
    EXPECT_TRUE(cut(*cube.object, 0, 4, &printed).empty());
    // Placement and flip flags do not select a side by themselves; without a Keep flag the result
    // is empty.
    EXPECT_TRUE(cut(*cube.object, PlaceUpperOnCut | FlipLower, 4, &printed).empty());
    EXPECT_EQ(printed, "");

    const ModelObjectPtrs upper = cut(*cube.object, KeepUpper, 4, &printed);
    // The whole log text is compared, so rewording or reordering a message in the cutter fails
    // here.
    EXPECT_EQ(printed,
              "ModelObject::cut - start\ncut_mesh - slicing object\nModelObject::cut - end\n");
    ASSERT_EQ(upper.size(), 1u);
    ASSERT_EQ(upper[0]->volumes.size(), 1u);
    const ModelVolume& top = *upper[0]->volumes[0];
    EXPECT_EQ(top.name, "body");
    EXPECT_NEAR(placed_bounds(top).min.z(), 4, 1e-5);
    EXPECT_NEAR(placed_bounds(top).max.z(), 10, 1e-5);
    EXPECT_EQ(top.mesh().stats.open_edges, 0);
    // The part above z = 4 measures 10 * 10 * 6 = 600; the lower one below is 10 * 10 * 4 = 400.
    // No open edges means the cut face was closed.
    EXPECT_NEAR(top.mesh().stats.volume, 600.f, 1e-2);
    EXPECT_NE(upper[0]->id(), cube.object->id());

    const ModelObjectPtrs both = cut(*cube.object, KeepUpper | KeepLower);
    ASSERT_EQ(both.size(), 2u);
    const ModelVolume& bottom = *both[1]->volumes[0];
    EXPECT_NEAR(placed_bounds(bottom).min.z(), 0, 1e-5);
    EXPECT_NEAR(placed_bounds(bottom).max.z(), 4, 1e-5);
    EXPECT_NEAR(bottom.mesh().stats.volume, 400.f, 1e-2);
    EXPECT_EQ(cube.object->volumes.size(), 1u); // the caller's object is untouched
}

TEST(ObjectCutter, ModifiersGoToTheSidesTheyReach) {
    CubeObject cube;
    // The plane is z = 4: this box spans 6 to 9 and belongs to the upper piece alone, while the
    // next one spans 2 to 6 and goes to both.
    cube.object->add_volume(box_mesh({2, 2, 6}, {8, 8, 9}), ModelVolumeType::PARAMETER_MODIFIER)
        ->name = "above";
    cube.object->add_volume(box_mesh({2, 2, 2}, {8, 8, 6}), ModelVolumeType::PARAMETER_MODIFIER)
        ->name = "across";
    // Its heights, 0 to 2, would suit the lower piece, but in x and y it lies outside the cube's 0
    // to 10.
    cube.object->add_volume(box_mesh({30, 30, 0}, {35, 35, 2}), ModelVolumeType::PARAMETER_MODIFIER)
        ->name = "far";
    const ModelObjectPtrs pieces = cut(*cube.object, KeepUpper | KeepLower);
    ASSERT_EQ(pieces.size(), 2u);
    const auto names = [](const ModelObject* object) {
        std::vector<std::string> out;
        for (const ModelVolume* v : object->volumes)
            out.push_back(v->name);
        return out;
    };
    // The order counts too: the body first, then the modifiers as they were added.
    EXPECT_EQ(names(pieces[0]), (std::vector<std::string>{"body", "above", "across"}));
    EXPECT_EQ(names(pieces[1]), (std::vector<std::string>{"body", "across"})); // far: dropped
}

TEST(ObjectCutter, PartsDowelsAndPlacement) {
    CubeObject cube;
    // With KeepAsParts both halves become volumes of one object, told apart by the name suffix and
    // from_upper.
    const ModelObjectPtrs parts = cut(*cube.object, KeepUpper | KeepLower | KeepAsParts);
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(parts[0]->volumes.size(), 2u);
    EXPECT_EQ(parts[0]->volumes[0]->name, "body_A");
    EXPECT_EQ(parts[0]->volumes[1]->name, "body_B");
    EXPECT_TRUE(parts[0]->volumes[0]->cut_info.from_upper);
    EXPECT_FALSE(parts[0]->volumes[1]->cut_info.from_upper);

    // The pin spans z 2 to 6 and so crosses the plane.
    ModelVolume* dowel =
        cube.object->add_volume(box_mesh({4, 4, 2}, {6, 6, 6}), ModelVolumeType::NEGATIVE_VOLUME);
    dowel->name = "pin";
    dowel->cut_info.is_connector = true;
    dowel->cut_info.is_processed = false;
    dowel->cut_info.connector_type = int32_t(ConnectorType::Dowel);
    const ModelObjectPtrs with_dowel = cut(*cube.object, KeepUpper | KeepLower | MakeDowels);
    ASSERT_EQ(with_dowel.size(), 3u);
    EXPECT_EQ(with_dowel[2]->name, "cube-Dowel-pin");
    EXPECT_EQ(with_dowel[2]->volumes.size(), 1u);
    // Added as a negative volume, the pin comes out as a solid part in its own object.
    EXPECT_TRUE(with_dowel[2]->volumes[0]->is_model_part());
    EXPECT_EQ(with_dowel[0]->volumes.back()->name, "pin_A");
    EXPECT_EQ(with_dowel[1]->volumes.back()->name, "pin_B");
    EXPECT_TRUE(with_dowel[0]->volumes.back()->cut_info.is_processed);

    // Laying the lower piece on its cut face turns it over.
    const ModelObjectPtrs placed = cut(*cube.object, KeepLower | PlaceLowerOnCut);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_NEAR(placed[0]->instances[0]->transformation.get_rotation().x(), std::numbers::pi, 1e-9);
}

TEST(ObjectCutter, UnsupportedRequestsAreRejected) {
    CubeObject cube;
    // The constructor accepts a null object, and an instance index out of range below; the
    // exception comes only from cut_with_plane.
    ObjectCutter nothing(nullptr, 0, offset_transform(Vec3d(0, 0, 4)), KeepUpper);
    EXPECT_THROW(nothing.cut_with_plane(), InvalidArgument);
    ObjectCutter bad_instance(cube.object, 3, offset_transform(Vec3d(0, 0, 4)), KeepUpper);
    EXPECT_THROW(bad_instance.cut_with_plane(), InvalidArgument);
    ObjectCutter parts_below(cube.object, 0, offset_transform(Vec3d(0, 0, 4)),
                             KeepLower | KeepAsParts);
    EXPECT_THROW(parts_below.cut_with_plane(), InvalidArgument);
    // Undefined flag bits are rejected earlier, in the constructor: bit 8 alone, the top bit
    // alone, and all bits set.
    for (const uint32_t undefined : {256u, 0x80000000u, 0xffffffffu})
        EXPECT_THROW(
            ObjectCutter(cube.object, 0, offset_transform(Vec3d(0, 0, 4)), KeepUpper | undefined),
            InvalidArgument)
            << undefined;
}

} // namespace
} // namespace Plyvex
