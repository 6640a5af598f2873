#pragma once

#include "tools/prismbake/ShaderRecord.hpp"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace Prismbake {

// Stage slots of a program, in the order the program table lists them.
enum class Stage { vertex, tess_control, tess_evaluation, geometry, fragment };

constexpr int no_stage = -1;

// Per stage, the position of its shader in the OpenGL 3.3 list, or no_stage.
using ProgramStages = std::array<int, 5>;

// Programs by name (bytewise ascending).
using ProgramTable = std::map<std::string, ProgramStages>;

// Groups the OpenGL 3.3 list into programs by base name; a later record for the same program
// and stage replaces the earlier one.
ProgramTable build_program_table(const std::vector<ShaderRecord>& gl33);

} // namespace Prismbake
