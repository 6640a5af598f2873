#pragma once

// The process's working folder moved to another folder for the life of the
// object, for code that writes beside the working folder by design; the
// previous folder comes back even when the test fails half-way.

#include <filesystem>
#include <system_error>

namespace testing_support {

class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& dir)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

} // namespace testing_support
