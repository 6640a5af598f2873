/*
 * Checks that rename_file replaces an existing target, reports failures through its return value
 * and also moves a file between file systems. Each test works in scratch directories and reads
 * results back with contents. The returned error converts to false on success, hence EXPECT_FALSE
 * around calls that must work.
 */
#include "engine/utils/RenameFile.hpp"

#include "engine/utils/TextFiles.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace Plyvex {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
    std::string s;
    read_text_file(p.string(), s);
    return s;
}

TEST(RenameFile, ReplacesAnExistingTarget) {
    const testing_support::ScratchDir dir_scratch("same");
    const fs::path& dir = dir_scratch.dir();
    write_text_file((dir / "new.gcode").string(), "new");
    write_text_file((dir / "out.gcode").string(), "old");
    EXPECT_FALSE(rename_file((dir / "new.gcode").string(), (dir / "out.gcode").string()));
    EXPECT_EQ(contents(dir / "out.gcode"), "new");
    EXPECT_FALSE(fs::exists(dir / "new.gcode"));
}

TEST(RenameFile, ReportsErrors) {
    const testing_support::ScratchDir dir_scratch("err");
    const fs::path& dir = dir_scratch.dir();
    EXPECT_EQ(rename_file((dir / "missing").string(), (dir / "x").string()),
              std::errc::no_such_file_or_directory);
    write_text_file((dir / "a").string(), "a");
    // The target's directory does not exist; the source must survive the failed move, as the next
    // check confirms.
    EXPECT_EQ(rename_file((dir / "a").string(), (dir / "no" / "b").string()),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(contents(dir / "a"), "a");
}

TEST(RenameFile, MovesAcrossFileSystems) {
    // The keyword struct is needed because a function named stat hides the type.
    struct stat tmp_info {
    }, shm_info{};
    // Equal device numbers mean one file system, where a plain rename would do and the test would
    // prove nothing.
    if (stat(fs::temp_directory_path().c_str(), &tmp_info) != 0 ||
        stat("/dev/shm", &shm_info) != 0 || tmp_info.st_dev == shm_info.st_dev)
        GTEST_SKIP() << "no second file system to move across";
    const testing_support::ScratchDir from_dir_scratch("src", "/dev/shm");
    const fs::path& from_dir = from_dir_scratch.dir();
    const testing_support::ScratchDir to_dir_scratch("dst");
    const fs::path& to_dir = to_dir_scratch.dir();
    const std::string payload(200000, 'g');
    write_text_file((from_dir / "f").string(), payload);
    // Mode 0640 is read and write for the owner and read for the group; the moved file must carry
    // it rather than the old target's mode or a default.
    chmod((from_dir / "f").c_str(), 0640);
    write_text_file((to_dir / "f").string(), "old");
    EXPECT_FALSE(rename_file((from_dir / "f").string(), (to_dir / "f").string()));
    EXPECT_EQ(contents(to_dir / "f"), payload);
    EXPECT_FALSE(fs::exists(from_dir / "f"));
    EXPECT_EQ(fs::status(to_dir / "f").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(to_dir), fs::directory_iterator()), 1);
}

} // namespace
} // namespace Plyvex
