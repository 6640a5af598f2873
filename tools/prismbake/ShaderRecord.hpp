#pragma once

#include <filesystem>
#include <string>

namespace Prismbake {

// One shader file kept by a directory scan.
struct ShaderRecord {
    std::string base_name; // file name before its last '.'
    std::string extension; // file name after its last '.'
    std::filesystem::path path;

    // Name of the record's string constant, without the per-API prefix.
    std::string variable_name() const { return base_name + "_" + extension; }
};

} // namespace Prismbake
