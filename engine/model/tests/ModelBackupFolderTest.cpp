/*
 * Checks how a model gets, keeps and gives up the folder on disk that holds its backup. Most tests
 * run in a fixture that points TMPDIR at a scratch folder, so the library's real path code runs
 * there. They ask a Model for its path, plant files, links or folders around it, and then compare
 * the disk and the captured log with what is expected. A model whose folder should outlive it is
 * detached before it goes out of scope, because a model destroyed with its path still set may
 * delete that folder. The last test needs no folder and covers the numbers given to objects.
 */
#include "engine/model/ModelBackupFolder.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelBackupHooks.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/DecimalCommaLocale.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace Plyvex {
namespace {

namespace fs = std::filesystem;

// The name is built from fixed inputs, so the expected text can be written out. tm_mon counts from
// 0 and tm_wday from Sunday, so 11 and 6 give "Dec" and "Sat"; minute 8 is padded to "08". The
// year does not appear in the name.
TEST(ModelBackupFolder, NameFromClockUserAndProcess) {
    std::tm saturday{};
    saturday.tm_year = 126;
    saturday.tm_mon = 11;
    saturday.tm_mday = 12;
    saturday.tm_wday = 6;
    saturday.tm_hour = 23;
    saturday.tm_min = 8;
    saturday.tm_sec = 25;
    const testing_support::DecimalCommaLocale locale; // the host's locale does not leak in
    // The last two arguments are the process number and the model id, which end the name as
    // "#4242#7". They keep apart folders made within the same second.
    EXPECT_EQ(model_backup_folder_name("/tmp", 1000, saturday, 4242, 7),
              "/tmp/tarnslicer_model_1000/Sat_Dec_12/23_08_25#4242#7");
    // A base that already ends in a slash must not give a double one, and user 0 is written out
    // like any other number.
    EXPECT_EQ(model_backup_folder_name("/var/tmp/", 0, saturday, 4243, 7),
              "/var/tmp/tarnslicer_model_0/Sat_Dec_12/23_08_25#4243#7");
}

// Points the system temporary folder at a scratch folder for one test.
class BackupFolder : public testing::Test {
protected:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid once the environment changes.
    BackupFolder() {
        if (const char* old = std::getenv("TMPDIR"))
            saved_ = old;
        setenv("TMPDIR", scratch_.dir().c_str(), 1);
    }
    // This body runs before the members are destroyed, so TMPDIR stops naming the scratch folder
    // while scratch_ still exists.
    ~BackupFolder() override {
        if (saved_)
            setenv("TMPDIR", saved_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // Runs the call with logging captured and drops the text, for steps whose log is not under
    // test. Where the messages matter, a test starts and takes the capture itself.
    static std::string quietly(const std::function<std::string()>& call) {
        testing_support::start_log_capture();
        std::string result = call();
        testing_support::take_log_capture();
        return result;
    }

    testing_support::ScratchDir scratch_;
    // Empty when TMPDIR was not set at all, which differs from being set to an empty string; the
    // destructor then unsets it instead of writing a value.
    std::optional<std::string> saved_;
};

// A file that can't be opened reads as an empty string, so a comparison with expected text fails
// for a missing file too.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST_F(BackupFolder, SkeletonUnderTheTemporaryFolder) {
    Model model;
    Model other;
    const std::string path = quietly([&] { return model.get_backup_path(); });
    // The closing slash makes the user number match in full: without it, a folder for user 10001
    // would pass for user 1000.
    const std::string prefix =
        (scratch_.dir() / ("tarnslicer_model_" + std::to_string(::getuid()))).string() + "/";
    EXPECT_TRUE(path.starts_with(prefix)) << path;
    // Ending in the model id also shows that no "_1" was added, so the first name tried was free.
    EXPECT_TRUE(
        path.ends_with("#" + std::to_string(::getpid()) + "#" + std::to_string(model.id())));
    EXPECT_TRUE(fs::is_directory(path + "/3D/Objects"));
    EXPECT_TRUE(fs::is_directory(path + "/Metadata"));
    EXPECT_EQ(read_file(path + "/lock.txt"), std::to_string(::getpid()));
    // Both models live in one process and may ask within the same second, so the model id has to
    // tell their folders apart.
    EXPECT_NE(quietly([&] { return other.get_backup_path(); }), path);

    // Asked again: the same folder, rebuilt only when it has gone.
    fs::remove_all(path + "/Metadata");
    EXPECT_EQ(quietly([&] { return model.get_backup_path(); }), path);
    // Metadata stays missing because the folder itself still exists: a lost part does not trigger
    // a rebuild, while losing the whole folder does, as the next lines show.
    EXPECT_FALSE(fs::exists(path + "/Metadata"));
    fs::remove_all(path);
    EXPECT_EQ(quietly([&] { return model.get_backup_path(); }), path);
    EXPECT_TRUE(fs::is_directory(path + "/Metadata"));

    EXPECT_EQ(quietly([&] { return model.get_auxiliary_folder(); }), path + "/Auxiliaries");
    EXPECT_TRUE(fs::is_directory(path + "/Auxiliaries"));

    // The same path changes nothing and logs nothing; detach forgets the folder only.
    testing_support::start_log_capture();
    model.set_backup_path(path);
    EXPECT_EQ(testing_support::take_log_capture(), "");
    model.set_backup_path("detach");
    EXPECT_TRUE(model.backup_path.empty());
    EXPECT_TRUE(fs::is_directory(path));
    quietly([&] { return other.get_backup_path(); });
    other.set_backup_path("detach");
}

TEST_F(BackupFolder, OnlyFoldersWithOurLockFileAreReplaced) {
    // Both kinds of stale folder under every name the next few seconds can give.
    const auto names_ahead = [&](const Model& model) {
        // The clock may tick between planting these folders and asking the model for its path.
        // Covering now, one and two seconds ahead makes a clash certain unless the test stalls for
        // longer.
        std::vector<std::string> names;
        const std::time_t now = std::time(nullptr);
        for (int s = 0; s < 3; ++s) {
            const std::time_t at = now + s;
            std::tm local{};
            localtime_r(&at, &local);
            names.push_back(model_backup_folder_name(scratch_.dir(), uint32_t(::getuid()), local,
                                                     long(::getpid()), model.id()));
        }
        return names;
    };
    Model foreign_model;
    // These folders hold a file but no lock.txt, so they can't be recognised as backups. The model
    // must leave them alone and take a new name with "_1" added.
    for (const std::string& name : names_ahead(foreign_model)) {
        fs::create_directories(name);
        std::ofstream(name + "/keep.me") << "data";
    }
    const std::string kept = quietly([&] { return foreign_model.get_backup_path(); });
    EXPECT_TRUE(kept.ends_with("_1")) << kept;
    // Cutting the two characters of "_1" gives back the name that was taken, for example
    // "23_08_25#4242#7_1" becomes "23_08_25#4242#7". The planted file must still be there.
    EXPECT_TRUE(fs::exists(kept.substr(0, kept.size() - 2) + "/keep.me"));
    EXPECT_TRUE(fs::is_directory(kept + "/3D/Objects"));
    foreign_model.set_backup_path("detach");

    Model stale_model;
    // With a lock.txt inside, the same clash ends the other way: the folder is emptied and used
    // again under its own name, and the lock changes from "1" to this process's number.
    for (const std::string& name : names_ahead(stale_model)) {
        fs::create_directories(name);
        std::ofstream(name + "/lock.txt") << "1";
        std::ofstream(name + "/old.3mf") << "old";
    }
    const std::string replaced = quietly([&] { return stale_model.get_backup_path(); });
    EXPECT_FALSE(replaced.ends_with("_1"));
    EXPECT_FALSE(fs::exists(replaced + "/old.3mf"));
    EXPECT_EQ(read_file(replaced + "/lock.txt"), std::to_string(::getpid()));
    stale_model.set_backup_path("detach");
}

// The temporary folder is shared: the user's folder in it must be the user's own and
// closed to others, or another user could redirect or read the backups.
TEST_F(BackupFolder, UserFolderIsPrivateAndNeverRedirected) {
    const fs::path user_folder =
        scratch_.dir() / ("tarnslicer_model_" + std::to_string(::getuid()));
    // lstat describes a symbolic link itself, not its target. The mask drops the file type but
    // keeps the set-id and sticky bits, so comparing with 0700 rules those out as well. If lstat
    // fails, the zeroed struct gives 0, which does not match.
    const auto mode = [](const fs::path& path) {
        struct stat status {};
        ::lstat(path.c_str(), &status);
        return status.st_mode & 07777;
    };
    {
        Model model;
        const std::string path = quietly([&] { return model.get_backup_path(); });
        EXPECT_EQ(mode(user_folder), 0700u);
        EXPECT_TRUE(fs::is_directory(path + "/Metadata"));
        model.set_backup_path("detach");
    }
    {
        // Left open by an older version: closed again.
        fs::permissions(user_folder, fs::perms(0755));
        Model model;
        quietly([&] { return model.get_backup_path(); });
        EXPECT_EQ(mode(user_folder), 0700u);
        model.set_backup_path("detach");
    }
    const fs::path elsewhere = scratch_.dir() / "elsewhere";
    // A way to occupy the user folder's name. The action is stored and run later, since the loop
    // must clear the previous case before planting the next.
    struct Planted {
        const char* name;
        std::function<void()> plant;
    };
    const Planted planted[] = {
        {"symbolic link", [&] { fs::create_directory_symlink(elsewhere, user_folder); }},
        {"file", [&] { std::ofstream(user_folder) << "x"; }},
        {"another user's folder",
         [&] {
             fs::create_directory(user_folder);
             ASSERT_EQ(::chown(user_folder.c_str(), 65534, 65534), 0);
         }},
    };
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.name);
        // Changing the owner needs root. GTEST_SKIP would leave the whole test, so this entry is
        // passed over by hand and the loop goes on.
        if (std::string(p.name) == "another user's folder" && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] only root can give a folder to another user\n";
            continue;
        }
        // remove_all deletes a symbolic link without entering its target. The target is then made
        // afresh and empty, so anything found in it later was written through the link.
        fs::remove_all(user_folder);
        fs::remove_all(elsewhere);
        fs::create_directory(elsewhere);
        p.plant();
        Model model;
        testing_support::start_log_capture();
        const std::string path = model.get_backup_path();
        const std::string sub = model.get_auxiliary_folder();
        const std::string log = testing_support::take_log_capture();
        EXPECT_TRUE(fs::is_empty(elsewhere));
        EXPECT_NE(log.find("is refused"), std::string::npos) << log;
        // The refused folder is never used: the backup goes to a private
        // folder made for the process beside it.
        EXPECT_FALSE(path_is_below(path, user_folder)) << path;
        // Asked after the model has chosen its path, the root must be the replacement folder,
        // whose name is the refused one followed by "_" and more.
        const fs::path root = model_backup_root();
        EXPECT_TRUE(root.string().starts_with(user_folder.string() + "_")) << root;
        EXPECT_TRUE(path_is_below(path, root)) << path;
        EXPECT_EQ(mode(root), 0700u);
        EXPECT_TRUE(fs::is_directory(path + "/3D/Objects"));
        EXPECT_TRUE(fs::is_directory(sub));
        std::string error;
        // Removal takes the root as an argument and works inside the replacement root as well.
        EXPECT_TRUE(remove_model_backup_folder(path, root, error)) << error;
        model.set_backup_path("detach");
    }
    fs::remove_all(user_folder);
}

TEST_F(BackupFolder, FailuresAreLoggedNotThrown) {
    // A plain file stands where a parent folder is needed, so creating the path fails even for
    // root, which a test based on permissions could not ensure.
    const std::string file = scratch_.path("plain-file");
    std::ofstream(file) << "x";
    Model model;
    testing_support::start_log_capture();
    model.set_backup_path(file + "/backup");
    const std::string path = model.get_backup_path();
    const std::string sub = model.get_backup_subfolder("Auxiliaries");
    const std::string log = testing_support::take_log_capture();
    // Both calls return the path that was asked for although nothing exists there. A returned path
    // is therefore no proof of a folder; the log is where the failure shows.
    EXPECT_EQ(path, file + "/backup");
    EXPECT_EQ(sub, file + "/backup/Auxiliaries");
    EXPECT_NE(log.find("Failed to create backup path\"" + file + "/backup\": "), std::string::npos)
        << log;
    EXPECT_NE(log.find("Failed to create missing sub_path" + sub + ": "), std::string::npos) << log;
    model.set_backup_path("detach");
}

// Clearing and removing a backup folder touch only what the backup wrote
// inside it, and never what a symbolic link in it points at.
TEST_F(BackupFolder, RemovalNeverFollowsLinks) {
    const fs::path outside = scratch_.dir() / "outside";
    // The outside folder copies the layout of "3D", with a .model file under Objects. Once "3D" is
    // a link to it, a careless clearing would find keep.model just where object files are
    // expected.
    fs::create_directories(outside / "Objects");
    std::ofstream(outside / "Objects/keep.model") << "keep";
    std::ofstream(outside / "file.png") << "keep";
    Model model;
    const fs::path folder = quietly([&] { return model.get_backup_path(); });
    const fs::path root = model_backup_root();
    std::ofstream(folder / "3D/Objects/Part_1.model") << "x";
    std::ofstream(folder / "3D/Objects/notes.txt") << "not ours";
    fs::create_symlink(outside / "file.png", folder / "Metadata/linked.png");
    fs::create_directory_symlink(outside, folder / "Metadata/linked_folder");
    clear_backup_object_files(folder);
    EXPECT_FALSE(fs::exists(folder / "3D/Objects/Part_1.model"));
    EXPECT_TRUE(fs::exists(folder / "3D/Objects/notes.txt"));

    // A linked "3D" is not descended into.
    fs::remove_all(folder / "3D");
    fs::create_directory_symlink(outside, folder / "3D");
    clear_backup_object_files(folder);
    EXPECT_TRUE(fs::exists(outside / "Objects/keep.model"));

    std::string error;
    ASSERT_TRUE(remove_model_backup_folder(folder, root, error)) << error;
    // symlink_status looks at the name itself, so a leftover link would count as existing even if
    // its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_TRUE(fs::exists(outside / "Objects/keep.model"));
    EXPECT_TRUE(fs::exists(outside / "file.png"));
    // Nothing of the day is left once its last backup has gone.
    EXPECT_FALSE(fs::exists(folder.parent_path()));

    // A locked folder outside the root is not ours to remove.
    std::ofstream(outside / backup_lock_file) << "1";
    // The lock file is present here, so the refusal comes from the place of the folder, not from a
    // missing lock.
    EXPECT_FALSE(remove_model_backup_folder(outside, root, error));
    EXPECT_TRUE(fs::exists(outside / "Objects/keep.model"));
    model.set_backup_path("detach");
}

TEST_F(BackupFolder, AModelWithoutBackupManagerRemovesItsFolder) {
    // The hooks are shared by the whole process, so they are put back for the tests that follow,
    // and only after the block below has ended and its models were destroyed without them.
    const ModelBackupHooks saved = model_backup_hooks();
    set_model_backup_hooks({});
    std::string path;
    {
        Model model;
        path = quietly([&] { return model.get_backup_path(); });
        std::ofstream(path + "/Metadata/plate_1.png") << "png";
        ASSERT_TRUE(fs::is_directory(path));
        // A moved model takes the folder with it: the emptied one removes nothing.
        Model moved;
        // Locals are destroyed in reverse order: moved goes first and removes the folder, then
        // model, whose path is already empty.
        moved.assign_move(model);
        EXPECT_TRUE(model.backup_path.empty());
        EXPECT_EQ(moved.backup_path, path);
    }
    set_model_backup_hooks(saved);
    EXPECT_FALSE(fs::exists(path));
}

TEST(ModelBackupNumbers, GivenOnFirstRequestAndMovedPastReadOnes) {
    Model model;
    ModelObject* a = model.add_object();
    ModelObject* b = model.add_object();
    ModelObject* c = model.add_object();
    EXPECT_EQ(model.backup_id_of_object(*a), 1);
    EXPECT_EQ(model.backup_id_of_object(*b), 2);
    EXPECT_EQ(model.backup_id_of_object(*a), 1);
    // Setting 10 pushes the counter to 11, which the next new object receives. Setting 5
    // afterwards does not pull it back, so it ends at 12 and no later number can repeat one in
    // use.
    model.set_backup_id_of_object(*c, 10);
    EXPECT_EQ(model.backup_id_of_object(*c), 10);
    EXPECT_EQ(model.backup_id_of_object(*model.add_object()), 11);
    model.set_backup_id_of_object(*b, 5);
    EXPECT_EQ(model.backup_id_of_object(*b), 5);
    EXPECT_EQ(model.next_object_backup_id, 12);
}

} // namespace
} // namespace Plyvex
