#pragma once

// The readers under test take file paths: each input is written to one scratch file per
// process, removed when the process ends normally.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace Plyvex {

class FuzzInputFile {
public:
    explicit FuzzInputFile(const char* extension)
        : path_(std::filesystem::temp_directory_path() /
                ("plyvex_fuzz_" + std::to_string(::getpid()) + extension)) {}
    ~FuzzInputFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    const std::string& write(const uint8_t* data, size_t size) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return path_.native();
    }

private:
    std::filesystem::path path_;
};

} // namespace Plyvex
