#pragma once

#include "tools/prismbake/ShaderRecord.hpp"

#include <string>
#include <vector>

namespace Prismbake {

// The text of GL.code: the OpenGL ES 2 shaders and their array, the OpenGL 3.3 shaders and
// their array, then the program table built from the OpenGL 3.3 list. Reads every shader;
// throws PackError when one cannot be read.
std::string generate_gl_code(const std::vector<ShaderRecord>& gles2,
                             const std::vector<ShaderRecord>& gl33);

} // namespace Prismbake
