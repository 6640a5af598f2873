/*
 * Lists one directory, keeps the entries whose extension names a shader stage, and sorts them by
 * file name. The resulting order fixes the positions that the generated arrays and program table
 * use.
 */
#include "tools/prismbake/ShaderScan.hpp"

#include "tools/prismbake/PackError.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

namespace Prismbake {

namespace {

// Compares the whole extension and is case-sensitive, so VERT is not kept.
bool is_stage_extension(std::string_view extension) {
    static constexpr std::array<std::string_view, 6> kept{"vert", "frag", "fragment",
                                                          "geom", "tcs",  "tes"};
    return std::find(kept.begin(), kept.end(), extension) != kept.end();
}

} // namespace

std::vector<ShaderRecord> scan_shader_directory(const std::string& directory) {
    namespace fs = std::filesystem;
    std::vector<ShaderRecord> records;
    std::error_code error;
    fs::directory_iterator entry(directory, error);
    if (error) {
        return records;
    }
    for (const fs::directory_iterator end; entry != end;) {
        std::error_code type_error; // a dangling link is kept; reading it reports the fault
        if (!entry->is_directory(type_error)) {
            const std::string name = entry->path().filename().string();
            // Splits at the last dot: a.b.frag gives a.b and frag, while blur.vert.bak has the
            // extension bak and is dropped.
            const auto dot = name.rfind('.');
            if (dot != std::string::npos &&
                is_stage_extension(std::string_view(name).substr(dot + 1))) {
                records.push_back({name.substr(0, dot), name.substr(dot + 1), entry->path()});
            }
        }
        entry.increment(error);
        // A failed increment leaves the iterator equal to end, so without this check the loop
        // would finish normally and return a shortened list.
        if (error) {
            throw PackError("cannot list shader directory " + directory + ": " + error.message());
        }
    }
    std::sort(records.begin(), records.end(), [](const ShaderRecord& a, const ShaderRecord& b) {
        return a.path.filename().native() < b.path.filename().native();
    });
    return records;
}

} // namespace Prismbake
