#include "engine/utils/RenameFile.hpp"

#include "engine/utils/TextFiles.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace Plyvex {
namespace {

namespace fs = std::filesystem;

fs::path scratch_dir(const fs::path& base, const char* tag) {
    const fs::path dir = base / ("plyvex_rename_" + std::string(tag) + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

std::string contents(const fs::path& p) {
    std::string s;
    read_text_file(p.string(), s);
    return s;
}

TEST(RenameFile, ReplacesAnExistingTarget) {
    const fs::path dir = scratch_dir(fs::temp_directory_path(), "same");
    write_text_file((dir / "new.gcode").string(), "new");
    write_text_file((dir / "out.gcode").string(), "old");
    EXPECT_FALSE(rename_file((dir / "new.gcode").string(), (dir / "out.gcode").string()));
    EXPECT_EQ(contents(dir / "out.gcode"), "new");
    EXPECT_FALSE(fs::exists(dir / "new.gcode"));
    fs::remove_all(dir);
}

TEST(RenameFile, ReportsErrors) {
    const fs::path dir = scratch_dir(fs::temp_directory_path(), "err");
    EXPECT_EQ(rename_file((dir / "missing").string(), (dir / "x").string()),
              std::errc::no_such_file_or_directory);
    write_text_file((dir / "a").string(), "a");
    EXPECT_EQ(rename_file((dir / "a").string(), (dir / "no" / "b").string()),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(contents(dir / "a"), "a");
    fs::remove_all(dir);
}

TEST(RenameFile, MovesAcrossFileSystems) {
    struct stat tmp_info {
    }, shm_info{};
    if (stat(fs::temp_directory_path().c_str(), &tmp_info) != 0 ||
        stat("/dev/shm", &shm_info) != 0 || tmp_info.st_dev == shm_info.st_dev)
        GTEST_SKIP() << "no second file system to move across";
    const fs::path from_dir = scratch_dir("/dev/shm", "src");
    const fs::path to_dir = scratch_dir(fs::temp_directory_path(), "dst");
    const std::string payload(200000, 'g');
    write_text_file((from_dir / "f").string(), payload);
    chmod((from_dir / "f").c_str(), 0640);
    write_text_file((to_dir / "f").string(), "old");
    EXPECT_FALSE(rename_file((from_dir / "f").string(), (to_dir / "f").string()));
    EXPECT_EQ(contents(to_dir / "f"), payload);
    EXPECT_FALSE(fs::exists(from_dir / "f"));
    EXPECT_EQ(fs::status(to_dir / "f").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(to_dir), fs::directory_iterator()), 1);
    fs::remove_all(from_dir);
    fs::remove_all(to_dir);
}

} // namespace
} // namespace Plyvex
