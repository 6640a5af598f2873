/*
 * Checks the functions that compare two states of a model and report what differs: the object
 * list, the volumes of given types, or the painting. Each test builds a model and takes copies
 * with assign_copy, which match the source until something is altered. It then makes one kind of
 * change and checks that the matching question answers yes while its neighbours stay at no.
 */
#include "engine/model/ModelChanges.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using test::cube_mesh;

// The objects are left empty, so their identity is all that tells them apart. Copies keep it,
// while an object from add_object gets a new one.
TEST(ModelChanges, ObjectLists) {
    Model model;
    for (int i = 0; i < 3; ++i)
        model.add_object();
    Model same;
    same.assign_copy(model);
    Model shorter;
    shorter.assign_copy(model);
    shorter.delete_object(size_t(2));
    Model swapped;
    swapped.assign_copy(model);
    std::swap(swapped.objects[0], swapped.objects[1]);
    Model replaced;
    replaced.assign_copy(model);
    replaced.delete_object(size_t(1));
    replaced.add_object();

    EXPECT_TRUE(model_objects_same(model, same));
    // Equal lists do not count as appended: at least one object must have been added.
    EXPECT_FALSE(model_objects_appended(model, same));
    EXPECT_FALSE(model_objects_same(model, swapped));
    // The second list is longer but starts with objects 1, 0 instead of 0, 1. An append has to
    // keep the old list, in order, as its beginning.
    EXPECT_FALSE(model_objects_appended(shorter, swapped));
    EXPECT_TRUE(model_objects_appended(shorter, model));
    EXPECT_FALSE(model_objects_appended(model, shorter));
    Model extended_otherwise;
    extended_otherwise.assign_copy(replaced);
    extended_otherwise.add_object();
    // Here the longer list has object 2 in second place where the shorter has object 1, so the
    // extra objects at the end do not make it an append.
    EXPECT_FALSE(model_objects_appended(shorter, extended_otherwise));
}

TEST(ModelChanges, VolumeLists) {
    Model model;
    ModelObject* object = model.add_object();
    object->add_volume(cube_mesh());
    object->add_volume(cube_mesh(), ModelVolumeType::PARAMETER_MODIFIER);
    Model copy;
    copy.assign_copy(model);
    ModelObject& other = *copy.objects[0];
    using T = ModelVolumeType;
    EXPECT_FALSE(volume_list_changed(*object, other, T::PARAMETER_MODIFIER));

    // A shift far below the matrix's size is no move.
    Transform3d nudged = other.volumes[1]->get_matrix();
    nudged.translation().x() += 1e-15;
    other.volumes[1]->set_transformation_matrix(nudged);
    EXPECT_FALSE(volume_list_changed(*object, other, T::PARAMETER_MODIFIER));

    other.volumes[1]->translate(1, 0, 0);
    EXPECT_TRUE(volume_list_changed(*object, other, T::PARAMETER_MODIFIER));
    EXPECT_FALSE(volume_list_changed(*object, other, T::MODEL_PART));
    EXPECT_TRUE(volume_list_changed_any(*object, other, {T::MODEL_PART, T::PARAMETER_MODIFIER}));
    EXPECT_FALSE(volume_list_changed_any(*object, other, {T::MODEL_PART, T::SUPPORT_BLOCKER}));
    // Undoes the move so that the checks below start from matching lists; what rounding leaves is
    // far below the tolerance.
    other.volumes[1]->translate(-1, 0, 0);

    other.add_volume(cube_mesh(), T::SUPPORT_ENFORCER);
    for (T type : {T::MODEL_PART, T::NEGATIVE_VOLUME, T::PARAMETER_MODIFIER, T::SUPPORT_BLOCKER})
        EXPECT_FALSE(volume_list_changed(*object, other, type)) << int(type);
    EXPECT_TRUE(volume_list_changed(*object, other, T::SUPPORT_ENFORCER));
    // The answer is the same both ways round, so a removed volume is reported like an added one.
    EXPECT_TRUE(volume_list_changed(other, *object, T::SUPPORT_ENFORCER));

    // A type change between two listed types.
    Model retyped;
    retyped.assign_copy(model);
    retyped.objects[0]->volumes[1]->set_type(T::SUPPORT_BLOCKER);
    EXPECT_TRUE(volume_list_changed_any(*object, *retyped.objects[0],
                                        {T::PARAMETER_MODIFIER, T::SUPPORT_BLOCKER}));
}

TEST(ModelChanges, Painting) {
    Model model;
    ModelObject* object = model.add_object();
    // The modifier comes first, so in this test index 0 is the modifier and index 1 the model
    // part, the reverse of the test above.
    object->add_volume(cube_mesh(), ModelVolumeType::PARAMETER_MODIFIER);
    object->add_volume(cube_mesh());
    Model copy;
    copy.assign_copy(model);
    ModelObject& other = *copy.objects[0];
    EXPECT_FALSE(model.has_seam_painting());

    other.volumes[1]->seam_facets.reset(); // repainted: a fresh timestamp
    other.volumes[1]->seam_facets.triangle_from_hex(0, "4");
    EXPECT_TRUE(seam_painting_changed(*object, other));
    // The three kinds of painting are tracked apart: new seam painting must not report supports or
    // colours as changed.
    EXPECT_FALSE(support_painting_changed(*object, other));
    EXPECT_FALSE(color_painting_changed(*object, other));
    EXPECT_TRUE(copy.has_seam_painting());
    EXPECT_FALSE(copy.has_support_painting());

    // Colour painting of a modifier counts as present, but is no model part.
    other.volumes[0]->mmu_segmentation_facets.reset();
    other.volumes[0]->mmu_segmentation_facets.triangle_from_hex(0, "8");
    EXPECT_TRUE(other.has_color_painting());
    EXPECT_TRUE(copy.has_color_painting());
    EXPECT_FALSE(object->has_color_painting());
    EXPECT_FALSE(color_painting_changed(*object, other));

    Model empty;
    ModelObject* bare = empty.add_object();
    // One object has no volumes and the other has two, one with seam painting, yet the answer is
    // no. A difference in the volumes themselves has to be found with volume_list_changed.
    EXPECT_FALSE(seam_painting_changed(*bare, other));
}

} // namespace
} // namespace Plyvex
