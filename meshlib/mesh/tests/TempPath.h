#pragma once
// Per-process file names in the temporary folder: several test runs may
// share it at once.

#include <filesystem>
#include <string>
#include <unistd.h>

namespace facetweave::honeycomb_test {

inline std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("fw_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

} // namespace facetweave::honeycomb_test
