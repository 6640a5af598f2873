#pragma once

// The folder of the running test binary's sources (fixtures, golden files). CTest hands it
// over in PLYVEX_TEST_SOURCE_DIR at run time: a path compiled into every test file would
// tie the compiler cache to one checkout's folder.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testing_support {

inline std::filesystem::path test_source_dir() {
    const char* dir = std::getenv("PLYVEX_TEST_SOURCE_DIR");
    if (dir == nullptr || *dir == '\0')
        throw std::runtime_error("PLYVEX_TEST_SOURCE_DIR is not set: run the test through ctest, "
                                 "or set it to the tests folder of the binary's area");
    return dir;
}

} // namespace testing_support
