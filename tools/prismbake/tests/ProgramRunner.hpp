#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace PrismbakeTest {

struct RunResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

// Folder with the committed fixture trees and their expected output.
std::filesystem::path fixtures_dir();

// Gives each test a fresh folder of its own under the build tree, so that tests run in
// parallel never share files, and runs the built packer with captured output.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;

    const std::filesystem::path& scratch() const { return scratch_; }
    // With a size limit (in 512-byte blocks), writing past it fails with EFBIG, as on a full
    // disk.
    RunResult run_prismbake(const std::vector<std::string>& arguments,
                            int file_size_limit_blocks = 0) const;

private:
    std::filesystem::path scratch_;
};

} // namespace PrismbakeTest
