// Object files of the backup and the manager's folder work on real folders.

#include "engine/format/BackupManager.hpp"
#include "engine/format/ProjectExporter.hpp"
#include "engine/format/tests/ManualBackupClock.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelBackupFolder.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "testing/FileBytes.hpp"
#include "testing/FileSizeLimit.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace Plyvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// `copies` tetrahedra scaled by `size` in a row along x (to make files larger).
// Copies of their own vertices: faces stacked on the same edges would make
// the mesh's edge pairing quadratic.
ModelVolume* backup_test_volume(ModelObject& object, float size, int copies = 1) {
    IndexedMesh its;
    for (int i = 0; i < copies; ++i) {
        // A step of twice the size leaves a gap between neighbours: with size 10 the copies span 0
        // to 10, 20 to 30 and so on.
        const Vec3f shift(2 * size * float(i), 0, 0);
        // Read before the corners are added, so it is the index of this copy's first corner. For
        // the second copy it is 4, and face (0, 2, 1) becomes (4, 6, 5).
        const auto base = int32_t(its.vertices.size());
        for (const Vec3f& corner :
             {Vec3f(0, 0, 0), Vec3f(size, 0, 0), Vec3f(0, size, 0), Vec3f(0, 0, size)})
            its.vertices.push_back(corner + shift);
        for (const Vec3i32& face :
             {Vec3i32(0, 2, 1), Vec3i32(0, 1, 3), Vec3i32(0, 3, 2), Vec3i32(1, 2, 3)})
            its.indices.push_back(face + Vec3i32::Constant(base));
    }
    ModelVolume* volume = object.add_volume(TriangleMesh());
    volume->set_mesh(std::make_shared<TriangleMesh>(std::move(its)));
    return volume;
}

// The only entry of a one-entry archive on disk: (name, text).
std::pair<std::string, std::string> only_entry(const fs::path& file) {
    ZipArchive in;
    // GoogleTest's ASSERT macros need a void function, so the checks here are EXPECTs. An archive
    // that fails them gives a pair of empty strings, which then fails the caller's comparison as
    // well.
    EXPECT_TRUE(zip_reader_open(&in, file.string()));
    std::pair<std::string, std::string> entry;
    EXPECT_EQ(zip_entry_count(&in), 1u);
    ZipEntryInfo info;
    if (zip_entry_count(&in) == 1 && zip_entry_info(&in, 0, &info))
        entry = {info.name, zip_extract_to_memory(&in, 0)};
    zip_reader_close(&in);
    return entry;
}

class ObjectMeshSaving : public ::testing::Test {
protected:
    // save_object_mesh does not create this folder itself: the last case of the failed-save test
    // leaves it out and expects an error.
    void SetUp() override { fs::create_directories(scratch.dir() / "3D" / "Objects"); }
    testing_support::ScratchDir scratch{"save"};
    Model model;
};

TEST_F(ObjectMeshSaving, WritesOneEntryWithVolumeIdsFromTheBackupNumber) {
    ModelObject* cube = model.add_object();
    cube->name = "Cube";
    backup_test_volume(*cube, 10);
    backup_test_volume(*cube, 5);
    _ZNS_3MF_Exporter exporter;
    ASSERT_TRUE(exporter.save_object_mesh(scratch.dir().string(), *cube, 3));
    const fs::path file = scratch.dir() / "3D/Objects/Cube_3.model";
    const auto [name, text] = only_entry(file);
    EXPECT_EQ(name, "3D/Objects/Cube_3.model");
    // The backup number fills the low 16 bits and the volume's position, counted from 1, the bits
    // above: 1 * 65536 + 3 = 65539 and 2 * 65536 + 3 = 131075.
    EXPECT_NE(text.find("<object id=\"65539\""), std::string::npos);
    EXPECT_NE(text.find("<object id=\"131075\""), std::string::npos);
    EXPECT_NE(text.find("requiredextensions=\"p\""), std::string::npos);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST_F(ObjectMeshSaving, NamesNeverLeaveTheObjectsFolder) {
    ModelObject* object = model.add_object();
    backup_test_volume(*object, 10);
    // Slashes, backslashes and line breaks each become an underscore, while dots and non-ASCII
    // letters stay. "../../evil" thus turns into the plain file name ".._.._evil", followed by the
    // backup number 4.
    for (const auto& [name, file] :
         std::vector<std::pair<std::string, std::string>>{{"../../evil", ".._.._evil_4.model"},
                                                          {"a\\b\nc", "a_b_c_4.model"},
                                                          {"Würfel", "Würfel_4.model"}}) {
        object->name = name;
        _ZNS_3MF_Exporter exporter;
        EXPECT_TRUE(exporter.save_object_mesh(scratch.dir().string(), *object, 4)) << name;
        EXPECT_TRUE(fs::is_regular_file(scratch.dir() / "3D/Objects" / file)) << name;
        EXPECT_EQ(only_entry(scratch.dir() / "3D/Objects" / file).first, "3D/Objects/" + file);
    }
    // The only entry may be the "3D" folder. A name used as a path would climb from 3D/Objects by
    // two levels and put its file right here.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.dir()), fs::directory_iterator()), 1);
}

TEST_F(ObjectMeshSaving, FailedSaveKeepsThePreviousFileAndLeavesNoTemporary) {
    ModelObject* object = model.add_object();
    object->name = "Big";
    backup_test_volume(*object, 10);
    const fs::path file = scratch.dir() / "3D/Objects/Big_2.model";
    // A stale temporary of an interrupted save goes first.
    std::ofstream(file.string() + ".tmp") << "stale";
    ASSERT_TRUE(_ZNS_3MF_Exporter().save_object_mesh(scratch.dir().string(), *object, 2));
    const std::string before = testing_support::file_bytes(file.string());
    ASSERT_FALSE(before.empty());

    // The object grows by 20000 tetrahedra, so its next file needs far more room than the first
    // one.
    backup_test_volume(*object, 7, 20000);
    _ZNS_3MF_Exporter exporter;
    {
        // The limit is 512 bytes above the size of the first file, so the larger save can begin
        // but cannot finish. The block confines the limit to this one call.
        testing_support::FileSizeLimit full_disk(before.size() + 512);
        EXPECT_FALSE(exporter.save_object_mesh(scratch.dir().string(), *object, 2));
    }
    // The bytes must be unchanged, so a save may not touch the existing file before its
    // replacement is complete.
    EXPECT_EQ(testing_support::file_bytes(file.string()), before);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    EXPECT_FALSE(exporter.errors().empty());

    // A missing folder fails at the open, reported.
    _ZNS_3MF_Exporter missing;
    EXPECT_FALSE(missing.save_object_mesh((scratch.dir() / "none").string(), *object, 2));
    // A fresh exporter is used so that its list holds this one error alone. The message names the
    // .tmp path, since that is the file the exporter opens first.
    ASSERT_EQ(missing.errors().size(), 1u);
    EXPECT_EQ(missing.errors()[0],
              "Unable to open the file " +
                  (scratch.dir() / "none/3D/Objects/Big_2.model.tmp").string());
}

// A manager on a test clock whose backup root is a scratch folder.
class BackupManagerFixture : public ::testing::Test {
protected:
    BackupManagerFixture() {
        BackupTiming timing;
        timing.interval_seconds = 0;
        timing.clock = clock;
        manager = std::make_unique<_ZNS_Backup_Manager>(timing, scratch.dir());
    }
    // A backup folder as the model makes it, inside the root.
    std::string make_folder(const std::string& name) {
        const fs::path folder = scratch.dir() / name;
        fs::create_directories(folder / "3D/Objects");
        fs::create_directories(folder / "Metadata");
        // The lock file marks the folder as a backup that may be removed;
        // OnlyOwnLockedFoldersBelowTheRootAreRemoved shows that a folder without it is left alone.
        std::ofstream(folder / backup_lock_file) << "1";
        std::ofstream(folder / "Metadata/plate_1.png") << "png";
        return folder.string();
    }
    // Waits until the clock has been given a deadline of 3000000 microseconds, which is the 3 s
    // the tests advance by. Moving the clock only after this keeps the tests from racing with the
    // queue.
    bool settling() {
        return backup_test::eventually([&] { return clock->last_deadline_us() == 3000000; });
    }

    testing_support::ScratchDir scratch{"manager"};
    std::shared_ptr<backup_test::ManualBackupClock> clock =
        std::make_shared<backup_test::ManualBackupClock>();
    // Declared last and therefore destroyed first, while the clock and the scratch folder it works
    // with still exist.
    std::unique_ptr<_ZNS_Backup_Manager> manager;
};

TEST_F(BackupManagerFixture, EditedObjectIsWrittenFromAPrivateCopy) {
    Model model;
    model.set_backup_path(make_folder("m1"));
    ModelObject* object = model.add_object();
    object->name = "Part";
    backup_test_volume(*object, 10);
    object->add_instance();
    model.backup_enabled = true;
    manager->add_object(*object);
    ASSERT_TRUE(settling());
    EXPECT_EQ(manager->private_copies(), 1u);
    // The copy, not the model's object, is what the task names.
    const auto pending = manager->queue().pending_tasks();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_NE(pending[0].object_id, object->id());
    // The rename comes after the copy was taken. The file must still be called Part_1.model, which
    // shows that the save reads the copy and not the live object.
    object->name = "Renamed";
    clock->advance(3s);
    const fs::path file = fs::path(model.backup_path) / "3D/Objects/Part_1.model";
    ASSERT_TRUE(backup_test::eventually([&] { return fs::exists(file); }));
    // The copy is released in the background as well, so the count is polled instead of being
    // checked once.
    ASSERT_TRUE(backup_test::eventually([&] { return manager->private_copies() == 0; }));
    model.backup_enabled = false;
    model.set_backup_path("detach");
}

TEST_F(BackupManagerFixture, RemovalFlagDecidesWhetherTheFolderGoes) {
    const std::string kept = make_folder("kept");
    const std::string gone = make_folder("gone");
    std::ofstream(kept + "/3D/Objects/A_1.model") << "x";
    std::ofstream(kept + "/.3mf") << "x";
    {
        Model keep;
        keep.set_backup_path(kept);
        // With false the backup is emptied but stays usable: the object file and .3mf go, while
        // the folders, the lock file and Metadata remain. With true, below, the whole folder goes.
        manager->remove_backup(keep, false);
        keep.set_backup_path("detach");
        Model drop;
        drop.set_backup_path(gone);
        manager->remove_backup(drop, true);
        drop.set_backup_path("detach");
    }
    ASSERT_TRUE(backup_test::eventually([&] { return !fs::exists(gone); }));
    ASSERT_TRUE(backup_test::eventually([&] { return !fs::exists(kept + "/.3mf"); }));
    // These checks do not wait, so they rely on the object files being gone by the time .3mf is.
    EXPECT_TRUE(fs::is_directory(kept + "/3D/Objects"));
    EXPECT_TRUE(fs::is_empty(kept + "/3D/Objects"));
    EXPECT_TRUE(fs::exists(kept + "/" + backup_lock_file));
    EXPECT_TRUE(fs::exists(kept + "/Metadata/plate_1.png"));
}

TEST_F(BackupManagerFixture, OnlyOwnLockedFoldersBelowTheRootAreRemoved) {
    // A folder the model was pointed at outside the root, and one without our lock file.
    testing_support::ScratchDir outside{"outside"};
    fs::create_directories(outside.dir() / "3D/Objects");
    std::ofstream(outside.dir() / backup_lock_file) << "1";
    std::ofstream(outside.dir() / "3D/Objects/keep.model") << "x";
    const fs::path unlocked = scratch.dir() / "unlocked";
    fs::create_directories(unlocked / "3D/Objects");
    std::ofstream(unlocked / "3D/Objects/keep.model") << "x";
    // Each folder misses one condition: the first has the lock file but lies outside the root, the
    // second lies inside the root but has no lock file. Removal is requested with true, so only
    // the manager's own checks can spare them.
    for (const fs::path& folder : {outside.dir(), unlocked}) {
        Model model;
        model.set_backup_path(folder.string());
        manager->remove_backup(model, true);
        model.set_backup_path("detach");
    }
    // Nothing is expected to change, so there is no condition to poll for; the queue is shut down
    // before the folders are examined.
    manager->queue().shutdown();
    EXPECT_TRUE(fs::exists(outside.dir() / backup_lock_file));
    EXPECT_TRUE(fs::exists(unlocked / "3D/Objects/keep.model"));
}

TEST_F(BackupManagerFixture, DestroyingAModelDropsOnlyItsOwnPendingSaves) {
    Model first;
    first.set_backup_path(make_folder("first"));
    ModelObject* a = first.add_object();
    a->name = "A";
    backup_test_volume(*a, 10);
    a->add_instance();
    first.backup_enabled = true;
    // Held by pointer so that this model can be destroyed in mid-test while the first one lives
    // on.
    auto second = std::make_unique<Model>();
    second->set_backup_path(make_folder("second"));
    ModelObject* b = second->add_object();
    b->name = "B";
    backup_test_volume(*b, 10);
    b->add_instance();
    second->backup_enabled = true;
    manager->add_object(*a);
    ASSERT_TRUE(settling());
    // The clock stands still, so this save is still pending when its model is removed below.
    manager->add_object(*b);
    // Copied now, because the path is replaced and the model destroyed before the folder is
    // checked.
    const std::string second_folder = second->backup_path;
    manager->remove_backup(*second, true);
    second->set_backup_path("detach");
    second.reset();
    // Only now does the first model's save fall due. Its file must appear although the other
    // model's work was dropped in between.
    clock->advance(3s);
    ASSERT_TRUE(backup_test::eventually(
        [&] { return fs::exists(fs::path(first.backup_path) / "3D/Objects/A_1.model"); }));
    ASSERT_TRUE(backup_test::eventually([&] { return !fs::exists(second_folder); }));
    // Zero covers both ways a copy ends: the one of the first object after it was written, the one
    // of the second when its save was dropped.
    EXPECT_EQ(manager->private_copies(), 0u);
    first.backup_enabled = false;
    first.set_backup_path("detach");
}

} // namespace
} // namespace Plyvex
