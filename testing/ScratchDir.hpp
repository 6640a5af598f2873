#pragma once

// A folder of its own for one test below the temporary folder (or another
// base), removed with the object. Its name holds the running test's suite and
// name, a tag and the process id, so that tests running at once (ctest -j,
// several checkouts) never share a folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testing_support {

class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag = "", const std::filesystem::path& base =
                                                         std::filesystem::temp_directory_path()) {
        std::string name = "plyvex";
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            name += std::string("_") + info->test_suite_name() + "_" + info->name();
        if (!tag.empty())
            name += "_" + tag;
        m_dir = base / (name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& dir() const { return m_dir; }
    // A path inside the folder.
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

private:
    std::filesystem::path m_dir;
};

} // namespace testing_support
