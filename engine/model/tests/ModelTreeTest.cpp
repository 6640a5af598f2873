/*
 * Exercises the tree of model, objects, volumes and instances: copying, moving, deleting and
 * cloning, and the ids, back pointers and backup requests that go with them. Copies keep ids until
 * new ones are asked for, and every copied or moved node has to point at its new owner. Backup
 * requests leave the model through hooks set by a free function, so the fixture that installs them
 * also removes them, and one plain test relies on their absence. Settings are often written
 * straight into the inner config, which leaves it to the model calls to renew timestamps.
 */
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelBackupHooks.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace Plyvex {
namespace {

using test::cube_mesh;

// Records what the model hands to the backup manager.
class BackupRecorder : public ::testing::Test {
protected:
    // The hooks capture the fixture itself, so they must be gone before it is destroyed. The first
    // notes the id of an object to be backed up, the second the folder of a model, with a plus
    // sign when the folder is to be removed and a minus sign when it is kept.
    void SetUp() override {
        set_model_backup_hooks({[this](ModelObject& o) { scheduled.push_back(o.id()); },
                                [this](Model& m, bool remove) {
                                    detached.push_back(m.backup_path + (remove ? "+" : "-"));
                                }});
    }
    // An empty set of hooks also restores the state that BackupWithoutManagerIsAnError expects.
    void TearDown() override { set_model_backup_hooks({}); }

    std::vector<uint64_t> scheduled;
    std::vector<std::string> detached;
};

// A minimal concrete pattern. clone() goes through the copy constructor of the derived type, so a
// copy made through a base pointer keeps its real type.
class CountingPattern : public CalibrationPattern {
public:
    std::unique_ptr<CalibrationPattern> clone() const override {
        return std::make_unique<CountingPattern>(*this);
    }
};

// Snapshot of the ids in an object and in its first volume and instance, so that two trees can be
// compared in one step.
struct Ids {
    uint64_t object, config, profile, volume, volume_config, supported, seam, colour, exterior,
        instance, cut;
    // The object needs at least one volume and one instance, since element 0 of both is read
    // unchecked.
    explicit Ids(const ModelObject& o)
        : object(o.id()), config(o.config.id()), profile(o.layer_height_profile.id()),
          volume(o.volumes[0]->id()), volume_config(o.volumes[0]->config.id()),
          supported(o.volumes[0]->supported_facets.id()), seam(o.volumes[0]->seam_facets.id()),
          colour(o.volumes[0]->mmu_segmentation_facets.id()),
          exterior(o.volumes[0]->exterior_facets.id()), instance(o.instances[0]->id()),
          cut(o.cut_id.id()) {}
    // Compares all eleven ids, so a single one that differs makes the snapshots unequal.
    bool operator==(const Ids&) const = default;
};

TEST(ModelTree, CopiesKeepIdsAndNewIdsRenewThem) {
    Model model;
    ModelObject* object = model.add_object();
    object->add_volume(cube_mesh(10));
    object->add_instance();
    object->volumes[0]->seam_facets.triangle_from_hex(0, "4");

    // Objects and instances report 0 here, unlike timestamped records, whose count starts at 1.
    EXPECT_EQ(object->timestamp(), 0u);
    EXPECT_EQ(object->instances[0]->timestamp(), 0u);
    ModelObject target;
    // An object built outside a model has id 0, and so has its config. Real ids arrive with
    // assign_copy().
    EXPECT_EQ(target.id(), 0u);
    EXPECT_EQ(target.config.id(), 0u);
    target.assign_copy(*object);
    const Ids original(*object);
    EXPECT_EQ(Ids(target), original);
    // Children must point at the copy and not at the source, otherwise they would reach into a
    // tree with its own lifetime.
    EXPECT_EQ(target.volumes[0]->get_object(), &target);
    EXPECT_EQ(target.instances[0]->get_object(), &target);
    // The mesh is shared by pointer and not duplicated, which keeps copies of large objects cheap.
    EXPECT_EQ(target.volumes[0]->mesh_ptr(), object->volumes[0]->mesh_ptr());
    EXPECT_TRUE(target.volumes[0]->seam_facets.equals(object->volumes[0]->seam_facets));

    // Nine of the eleven ids are renewed. The exterior painting and the cut keep theirs, which the
    // last two checks pin down.
    target.assign_new_ids();
    const Ids renewed(target);
    EXPECT_NE(renewed.object, original.object);
    EXPECT_NE(renewed.config, original.config);
    EXPECT_NE(renewed.profile, original.profile);
    EXPECT_NE(renewed.volume, original.volume);
    EXPECT_NE(renewed.volume_config, original.volume_config);
    EXPECT_NE(renewed.supported, original.supported);
    EXPECT_NE(renewed.seam, original.seam);
    EXPECT_NE(renewed.colour, original.colour);
    EXPECT_NE(renewed.instance, original.instance);
    EXPECT_EQ(renewed.exterior, original.exterior);
    EXPECT_EQ(renewed.cut, original.cut);

    // A volume copied into another object keeps three paintings and gets a
    // fresh, empty fourth one.
    object->volumes[0]->exterior_facets.triangle_from_hex(1, "8");
    ModelVolume* copy = target.add_volume_copy(*object->volumes[0]);
    // Two volumes in different objects now carry the same id, so an id alone does not tell them
    // apart until assign_new_ids() runs.
    EXPECT_EQ(copy->id(), object->volumes[0]->id());
    EXPECT_EQ(copy->seam_facets.id(), object->volumes[0]->seam_facets.id());
    EXPECT_EQ(copy->seam_facets.timestamp(), object->volumes[0]->seam_facets.timestamp());
    EXPECT_TRUE(copy->exterior_facets.empty());
    // Ids grow, so one above the last renewed instance id must have been drawn during this copy.
    EXPECT_GT(copy->exterior_facets.id(), renewed.instance);
    EXPECT_EQ(copy->get_object(), &target);
}

TEST(ModelTree, ModelCopyAndMove) {
    Model source;
    source.add_material("pla")->attributes["colour"] = "red";
    ModelObject* object = source.add_object();
    object->add_volume(cube_mesh(4));
    object->add_instance();
    source.custom_gcodes_per_plate[0].gcodes.push_back({1.5, 2, 2, "#ff0000", ""});
    source.current_plate = 3;
    source.object_backup_ids[7] = 2;

    Model copy;
    copy.assign_copy(source);
    EXPECT_EQ(copy.id(), source.id());
    EXPECT_EQ(copy.objects[0]->id(), object->id());
    EXPECT_EQ(copy.objects[0]->get_model(), &copy);
    EXPECT_NE(copy.objects[0], object);
    EXPECT_EQ(copy.materials.at("pla")->get_model(), &copy);
    EXPECT_EQ(copy.materials.at("pla")->id(), source.materials.at("pla")->id());
    EXPECT_EQ(copy.custom_gcodes_per_plate, source.custom_gcodes_per_plate);
    EXPECT_EQ(copy.current_plate, 3);
    // Backup numbers stay with the source on a copy. The move further down does hand them over.
    EXPECT_TRUE(copy.object_backup_ids.empty());
    EXPECT_EQ(copy.calib_pattern, nullptr);

    // The first copy was made without a pattern and had to give null. The second goes over an
    // already filled model and must clone the pattern, as each model owns its own.
    source.calib_pattern = std::make_unique<CountingPattern>();
    copy.assign_copy(source);
    ASSERT_NE(copy.calib_pattern, nullptr);
    EXPECT_NE(copy.calib_pattern.get(), source.calib_pattern.get());

    Model moved;
    moved.assign_move(source);
    EXPECT_EQ(moved.id(), source.id());
    EXPECT_EQ(moved.objects.size(), 1u);
    // A move hands over the same object instead of building a new one, so pointers held by callers
    // stay valid and only the owner changes.
    EXPECT_EQ(moved.objects[0], object);
    EXPECT_EQ(object->get_model(), &moved);
    EXPECT_EQ(moved.materials.at("pla")->get_model(), &moved);
    EXPECT_EQ(moved.object_backup_ids.at(7), 2);
    EXPECT_NE(moved.calib_pattern, nullptr);
    EXPECT_TRUE(source.objects.empty());
    EXPECT_TRUE(source.materials.empty());
    EXPECT_TRUE(source.custom_gcodes_per_plate.empty());
    EXPECT_TRUE(source.object_backup_ids.empty());
    EXPECT_EQ(source.calib_pattern, nullptr);
}

// The same mesh is added once by copy and once by move, and both ways must give equal statistics,
// bounds, vertices and placement. They differ only in when the hull is built.
TEST(ModelTree, AMeshTakenOverMakesTheVolumeACopiedMeshMakes) {
    // The cubes span x from 4 to 6 and from 8.5 to 9.5, so they do not touch and count as two
    // parts. The common box runs from 4 to 9.5 with its middle at 6.75.
    TriangleMesh two_parts = cube_mesh(2, {5, 6, 7});
    two_parts.merge(cube_mesh(1, {9, 6, 7}));
    two_parts.compute_stats();
    Model model;
    ModelObject* object = model.add_object();
    const ModelVolume& copied = *object->add_volume(two_parts);
    // The facets are copied out first, so that the move empties this copy and leaves two_parts
    // whole.
    IndexedMesh taken = two_parts.its;
    ModelVolume& over = *object->add_volume(std::move(taken));

    const IndexedMeshStats& a = copied.mesh().stats;
    const IndexedMeshStats& b = over.mesh().stats;
    EXPECT_EQ(b.number_of_facets, a.number_of_facets);
    EXPECT_EQ(b.number_of_parts, 2);
    EXPECT_EQ(b.open_edges, a.open_edges);
    EXPECT_EQ(b.volume, a.volume);
    EXPECT_EQ(over.mesh().bounds().min, copied.mesh().bounds().min);
    EXPECT_EQ(over.mesh().bounds().max, copied.mesh().bounds().max);
    EXPECT_EQ(over.mesh().its.vertices, copied.mesh().its.vertices);
    EXPECT_EQ(over.get_transformation().get_offset(), copied.get_transformation().get_offset());
    // The taken mesh's hull waits until it is asked for, and is then the copied mesh's.
    EXPECT_EQ(over.get_convex_hull(), nullptr);
    over.update_convex_hull();
    ASSERT_NE(over.get_convex_hull(), nullptr);
    EXPECT_EQ(over.get_convex_hull()->its.vertices, copied.get_convex_hull()->its.vertices);
    EXPECT_EQ(over.get_convex_hull()->its.indices, copied.get_convex_hull()->its.indices);

    // A single facet has no hull either way.
    IndexedMesh facet;
    facet.vertices = {Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0)};
    facet.indices = {Vec3i32(0, 1, 2)};
    EXPECT_EQ(object->add_volume(std::move(facet))->get_convex_hull(), nullptr);
}

TEST(ModelTree, AddObjectFromMeshCentresItAndNamesAnExtruder) {
    Model model;
    ModelObject* object = model.add_object_from_mesh("part", "part.stl", cube_mesh(2, {5, 6, 7}));
    const ModelVolume& volume = *object->volumes[0];
    EXPECT_EQ(volume.mesh().bounds().midpoint(), Vec3d::Zero());
    // The shift to the origin is recorded in the mesh, in the volume's placement and in its
    // source. Without the placement the part would jump to the origin.
    EXPECT_EQ(volume.mesh().init_shift, Vec3d(5, 6, 7));
    EXPECT_EQ(volume.get_transformation().get_offset(), Vec3d(5, 6, 7));
    EXPECT_EQ(volume.source.mesh_offset, Vec3d(5, 6, 7));
    // The hull has to be centred along with the mesh, or the two would lie (5, 6, 7) apart.
    EXPECT_EQ(volume.get_convex_hull()->bounds().midpoint(), Vec3d::Zero());
    EXPECT_EQ(volume.source.object_idx, 0);
    EXPECT_EQ(volume.source.volume_idx, 0);
    EXPECT_EQ(volume.source.input_file, "part.stl");
    EXPECT_EQ(volume.name, "part");
    EXPECT_EQ(object->config.config.get_option("extruder")->getInt(), 1);

    // Centring a centred mesh changes nothing but the recorded offset.
    ModelVolume* centred = object->add_volume(cube_mesh(2));
    const auto mesh = centred->mesh_ptr();
    centred->source.mesh_offset = Vec3d(1, 1, 1);
    centred->center_geometry(true);
    // The same pointer shows that a zero shift creates no new mesh.
    EXPECT_EQ(centred->mesh_ptr(), mesh);
    EXPECT_EQ(centred->source.mesh_offset, Vec3d::Zero());
}

// A copied object always ends up with an extruder of at least 1: a missing option and 0 both
// become 1, while 2 is kept.
TEST(ModelTree, DefaultExtruderOfCopies) {
    const struct {
        const char* name;
        int extruder; // -1: no option
        int expected;
    } cases[] = {{"names 2", 2, 2}, {"names 0", 0, 1}, {"names none", -1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        ModelObject* source = model.add_object();
        if (c.extruder >= 0)
            source->config.config.put_owned_option("extruder",
                                                   std::make_unique<ConfigOptionInt>(c.extruder));
        const uint64_t stamp = source->config.timestamp();
        const ModelObject* copy = model.add_object_copy(*source);
        EXPECT_EQ(copy->config.config.get_option("extruder")->getInt(), c.expected);
        // The timestamp changes only when the copy had to correct the extruder. With 2 nothing is
        // written and the stamp stays that of the source.
        EXPECT_EQ(copy->config.timestamp() != stamp, c.extruder <= 0);
    }
}

// The volume's own extruder wins, then the object's, then 1. A 0 on the volume means no choice of
// its own, so the object's 3 still applies.
TEST(ModelTree, ExtruderOfVolumes) {
    Model model;
    ModelObject* object = model.add_object();
    ModelVolume* volume = object->add_volume(cube_mesh(1));
    EXPECT_EQ(volume->extruder_id(), 1);
    object->config.config.put_owned_option("extruder", std::make_unique<ConfigOptionInt>(3));
    EXPECT_EQ(volume->extruder_id(), 3);
    volume->config.config.put_owned_option("extruder", std::make_unique<ConfigOptionInt>(0));
    EXPECT_EQ(volume->extruder_id(), 3);
    volume->config.config.put_owned_option("extruder", std::make_unique<ConfigOptionInt>(2));
    EXPECT_EQ(volume->extruder_id(), 2);

    // Naming a material the model does not have yet creates it there.
    volume->set_material_id("petg");
    ASSERT_NE(volume->material(), nullptr);
    EXPECT_EQ(volume->material()->get_model(), &model);
    EXPECT_EQ(model_volume_type_from_name("support_blocker"), ModelVolumeType::SUPPORT_BLOCKER);
    // An unknown name is read as an ordinary part and raises no error.
    EXPECT_EQ(model_volume_type_from_name("lid"), ModelVolumeType::MODEL_PART);
    EXPECT_EQ(model_volume_type_name(ModelVolumeType::PARAMETER_MODIFIER), "modifier_part");
}

TEST_F(BackupRecorder, BackupsFollowTheModel) {
    {
        Model model;
        model.backup_enabled = true;
        ModelObject* object = model.add_object();
        object->add_instance(); // no volume yet: nothing to back up
        EXPECT_TRUE(scheduled.empty());
        // An object is scheduled once it has both a volume and an instance, whichever comes
        // second. Here the volume completes it.
        object->add_volume(cube_mesh(1));
        EXPECT_EQ(scheduled, std::vector<uint64_t>{object->id()});
        object->add_instance(); // not the first instance
        EXPECT_EQ(scheduled.size(), 1u);

        // A copy takes over the source's backup number and is not scheduled.
        model.object_backup_ids[int32_t(object->id())] = 4;
        const ModelObject* copy = model.add_object_copy(*object);
        EXPECT_EQ(scheduled.size(), 1u);
        // The number has moved: the copy's id is the only key left. That is why the next copy of
        // the same source finds none.
        EXPECT_EQ(model.object_backup_ids, (std::map<int32_t, int32_t>{{int32_t(copy->id()), 4}}));
        // A source without a number: the copy is scheduled.
        const ModelObject* second = model.add_object_copy(*object);
        EXPECT_EQ(scheduled.back(), second->id());

        // Default instances go to objects without one only.
        ModelObject* bare = model.add_object();
        bare->add_volume(cube_mesh(1));
        EXPECT_TRUE(model.add_default_instances());
        EXPECT_EQ(bare->instances.size(), 1u);
        EXPECT_EQ(object->instances.size(), 2u);
        // Its first instance completes the bare object, which already had a volume, and so
        // triggers the backup.
        EXPECT_EQ(scheduled.back(), bare->id());

        // Clearing has to bring the counter back from 9 to 1 and to drop the numbers of the
        // objects that are gone.
        model.next_object_backup_id = 9;
        model.clear_objects();
        EXPECT_EQ(model.next_object_backup_id, 1);
        EXPECT_TRUE(model.object_backup_ids.empty());
    }
    EXPECT_TRUE(detached.empty()); // no backup folder
    {
        Model model;
        model.backup_path = "/tmp/backup-1";
    }
    // The model's destructor reports the folder and asks for its removal, hence the plus sign. The
    // model before had an empty path and reported nothing.
    EXPECT_EQ(detached, std::vector<std::string>{"/tmp/backup-1+"});
}

// Uses no fixture, so no hooks are installed. Adding the volume passes because the object has no
// instance yet, and the instance then makes a backup due that nobody can take.
TEST(ModelTree, BackupWithoutManagerIsAnError) {
    Model model;
    model.backup_enabled = true;
    ModelObject* object = model.add_object();
    object->add_volume(cube_mesh(1));
    EXPECT_THROW(object->add_instance(), RuntimeError);
}

// When a deletion leaves a single volume, its placement moves into every instance and the volume
// itself becomes identity, so that nothing shifts on the plate.
TEST(ModelTree, DeleteVolumeBakesTheLastPlacementIntoTheInstances) {
    Model model;
    ModelObject* object = model.add_object();
    for (int i = 0; i < 3; ++i)
        object->add_volume(cube_mesh(1, {float(i), 0, 0}));
    object->add_instance()->transformation.set_offset({10, 0, 0});
    object->add_instance();
    object->volumes[2]->set_transformation(
        Transformation(transformation_compose_init({1, 2, 3}, {0, 0, 0.5}, {2, 2, 2}, {1, 1, 1})));

    // Two volumes remain, so nothing is baked: the instance keeps its offset and the volume its
    // own at x = 1.
    object->delete_volume(0);
    EXPECT_EQ(object->instances[0]->get_offset(), Vec3d(10, 0, 0));
    EXPECT_EQ(object->volumes[0]->get_transformation().get_offset(), Vec3d(1, 0, 0));

    // The product has to be taken before the deletion, which changes both factors.
    const Transform3d before =
        object->instances[0]->get_matrix() * object->volumes[1]->get_matrix();
    const uint64_t old_id = object->volumes[1]->id();
    object->delete_volume(0);
    ASSERT_EQ(object->volumes.size(), 1u);
    const ModelVolume& last = *object->volumes[0];
    EXPECT_TRUE(last.get_matrix().isApprox(Transform3d::Identity()));
    EXPECT_NE(last.id(), old_id);
    EXPECT_TRUE(object->instances[0]->get_matrix().isApprox(before));
    // This instance was identity, so it takes on the volume's offset unchanged. The first one ends
    // at (11, 2, 3).
    EXPECT_TRUE(object->instances[1]->get_offset().isApprox(Vec3d(1, 2, 3)));

    // One volume, two instances and one object are left, so each index here is the first one past
    // the end.
    EXPECT_THROW(object->delete_volume(1), InvalidArgument);
    EXPECT_THROW(object->instance_bounding_box(2), InvalidArgument);
    EXPECT_THROW(object->instance_min_z(2), InvalidArgument);
    EXPECT_THROW(object->add_volume(cube_mesh(1), ModelVolumeType(7)), InvalidArgument);
    EXPECT_THROW(object->add_volume_copy(last, ModelVolumeType(-2)), InvalidArgument);
    EXPECT_THROW(model.delete_object(size_t(1)), InvalidArgument);
    object->delete_last_instance();
    object->delete_last_instance();
    EXPECT_THROW(object->delete_last_instance(), InvalidArgument);

    Model other;
    // An object of another model and a null pointer are refused with false, while a bad index
    // throws.
    EXPECT_FALSE(model.delete_object(other.add_object()));
    EXPECT_FALSE(model.delete_object(nullptr));
    EXPECT_EQ(model.objects.size(), 1u);
    EXPECT_TRUE(model.delete_object(object));
    EXPECT_TRUE(model.objects.empty());
}

// A clone for cutting keeps the instances and the link to the model but starts without volumes,
// input file or support points, and with their status back at 0. The caller owns it, hence the
// unique_ptr.
TEST(ModelTree, CloneForCut) {
    Model model;
    ModelObject* object = model.add_object();
    object->input_file = "a.3mf";
    object->add_volume(cube_mesh(1));
    object->add_instance();
    object->sla_support_points.push_back({});
    object->sla_points_status = 2;
    const std::unique_ptr<ModelObject> clone(object->clone_for_cut());
    EXPECT_NE(clone->id(), object->id());
    EXPECT_EQ(clone->get_model(), &model);
    EXPECT_TRUE(clone->volumes.empty());
    EXPECT_EQ(clone->instances.size(), 1u);
    EXPECT_TRUE(clone->input_file.empty());
    EXPECT_TRUE(clone->sla_support_points.empty());
    EXPECT_EQ(clone->sla_points_status, 0);
}

} // namespace
} // namespace Plyvex
