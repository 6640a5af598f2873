/*
 * Builds the text of one C++ source in memory and returns it as a string. For the ES 2 list and
 * then the OpenGL 3.3 list, it reads each shader's lines, writes them as a string constant, and
 * follows the constants with an array that names them. A program table closes the text. Array and
 * table refer to shaders by list position, so the OpenGL 3.3 list must keep one order throughout.
 */
#include "tools/prismbake/GlCode.hpp"

#include "tools/prismbake/ProgramTable.hpp"
#include "tools/prismbake/ShaderSource.hpp"

namespace Prismbake {

namespace {

// Each line becomes one string piece; quotes and backslashes are copied as they are, which is
// what the shader library that includes the file expects.
void append_definitions(std::string& out, const std::vector<ShaderRecord>& records,
                        const std::string& prefix) {
    for (const ShaderRecord& record : records) {
        const std::vector<std::string> lines = read_shader_lines(record.path);
        out += "const char* " + prefix + record.variable_name() + " = \n";
        for (const std::string& line : lines) {
            out.append(29, ' ');
            out += '"';
            out += line;
            // Writes a backslash and an n inside the quotes, then the closing quote and a real
            // line feed. The escape restores the line end that read_shader_lines removed, and
            // adjacent pieces join into one constant.
            out += "\\n\"\n";
        }
        out += ";\n";
    }
}

// Rebuilds the names from the same prefix and variable_name() as append_definitions, whose output
// must come first so that the constants are declared before the array uses them.
void append_array(std::string& out, const std::vector<ShaderRecord>& records,
                  const std::string& prefix) {
    out +=
        "const char* " + prefix + "shader_code_array[" + std::to_string(records.size()) + "] = {\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        out += "\t" + prefix + records[i].variable_name();
        if (i + 1 < records.size()) {
            out += ",";
        }
        out += "\n";
    }
    out += "};\n";
}

// Rows are positional initializers, so the slot order of Stage must match the order of the int
// fields in ProgramDef.
void append_program_table(std::string& out, const ProgramTable& table) {
    out += "//-------------programs!\n";
    out += "struct ProgramDef\n{\n\tconst char* name;\n\tint vIndex;\n    int tcsIndex;\n"
           "    int tesIndex;\n\tint gIndex;\n\tint fIndex;\n};\n";
    const std::string count = std::to_string(table.size());
    out += "int programs_meta_size = " + count + ";\n";
    out += "ProgramDef programs_meta[" + count + "] = {\n";
    for (const auto& [name, stages] : table) {
        out += "  { \"" + name + "\" , ";
        for (std::size_t slot = 0; slot < stages.size(); ++slot) {
            if (slot > 0) {
                out += "  , ";
            }
            out += stages[slot] == no_stage ? std::string(" -1 ") : std::to_string(stages[slot]);
        }
        out += "  },\n ";
    }
    out += "};\n";
}

} // namespace

std::string generate_gl_code(const std::vector<ShaderRecord>& gles2,
                             const std::vector<ShaderRecord>& gl33) {
    std::string out;
    out += "//------------ gles code\n";
    append_definitions(out, gles2, "gles_");
    out += "//-----------gles code array.\n";
    append_array(out, gles2, "gles_");
    out += "//------------ gl3.0 code\n";
    append_definitions(out, gl33, "");
    out += "//-----------gl3.0 code array.\n";
    append_array(out, gl33, "");
    // The indices in this table are positions in shader_code_array, not in gles_shader_code_array.
    append_program_table(out, build_program_table(gl33));
    return out;
}

} // namespace Prismbake
