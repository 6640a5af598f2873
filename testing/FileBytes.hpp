#pragma once

// The whole content of a file as bytes, for comparing written files; empty when the file
// cannot be read.

#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

inline std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace testing_support
