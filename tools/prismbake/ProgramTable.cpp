/*
 * Groups a flat shader list into one row of stage positions per program name.
 */
#include "tools/prismbake/ProgramTable.hpp"

#include <stdexcept>

namespace Prismbake {

namespace {

// Both fragment spellings share one slot. Every extension the directory scan keeps needs a case
// here, or the run ends in the logic_error.
Stage stage_of(const std::string& extension) {
    if (extension == "vert") {
        return Stage::vertex;
    }
    if (extension == "tcs") {
        return Stage::tess_control;
    }
    if (extension == "tes") {
        return Stage::tess_evaluation;
    }
    if (extension == "geom") {
        return Stage::geometry;
    }
    if (extension == "frag" || extension == "fragment") {
        return Stage::fragment;
    }
    throw std::logic_error("not a stage extension: " + extension);
}

} // namespace

ProgramTable build_program_table(const std::vector<ShaderRecord>& gl33) {
    ProgramTable table;
    for (std::size_t index = 0; index < gl33.size(); ++index) {
        const ShaderRecord& record = gl33[index];
        auto [program, created] = table.try_emplace(record.base_name);
        // A new row starts as zeros, and 0 is a valid position, so it is filled with no_stage
        // first. With blur.frag at 0 and blur.vert at 1, the row becomes 1, -1, -1, -1, 0.
        if (created) {
            program->second.fill(no_stage);
        }
        program->second[static_cast<std::size_t>(stage_of(record.extension))] =
            static_cast<int>(index);
    }
    return table;
}

} // namespace Prismbake
