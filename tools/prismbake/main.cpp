// Prismbake: packs the GLSL shaders of a shader tree into one C++ source, GL.code, at build
// time. Reads <shader root>/gl/3.3/ and <shader root>/gles/2/, writes <output directory>/GL.code.

#include "tools/prismbake/GlCode.hpp"
#include "tools/prismbake/OutputFile.hpp"
#include "tools/prismbake/PackError.hpp"
#include "tools/prismbake/ShaderScan.hpp"

#include <exception>
#include <iostream>
#include <string>

namespace {

// Both arguments are directory prefixes; a directory given without its closing '/' (as shells
// complete it) gets one, while an empty argument stays the current directory.
std::string as_directory_prefix(std::string argument) {
    if (!argument.empty() && argument.back() != '/') {
        argument += '/';
    }
    return argument;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: prismbake <shader root> <output directory>\n"
                     "Packs the shaders in <shader root>/gl/3.3/ and <shader root>/gles/2/ into "
                     "<output directory>/GL.code.\n";
        return 2;
    }
    try {
        const std::string root = as_directory_prefix(argv[1]);
        const auto gl33 = Prismbake::scan_shader_directory(root + "gl/3.3/");
        const auto gles2 = Prismbake::scan_shader_directory(root + "gles/2/");
        Prismbake::write_output_file(as_directory_prefix(argv[2]) + "GL.code",
                                     Prismbake::generate_gl_code(gles2, gl33));
    } catch (const std::exception& failure) {
        std::cerr << "prismbake: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
