// Compiles the GL.code packed at build time from fixtures/compile and checks what it holds.
#include "GL.code"

#include "ProgramRunner.hpp"

namespace PrismbakeTest {
namespace {

// Reads a shader source from the same fixture tree that was packed into GL.code, so the tests
// compare against the files themselves and not a second copy.
std::string fixture_shader(const char* relative) {
    return read_file(fixtures_dir() / "compile/shaders" / relative);
}

TEST(GeneratedCode, ProgramTableNamesStagesByTheirPositionInTheGl33Array) {
    struct Program {
        const char* name;
        int vertex, tess_control, tess_evaluation, geometry, fragment;
    };
    // Each number is an index into shader_code_array, whose order the next test fixes:
    // lines.fragment 0, lines.geom 1, lines.vert 2, mesh.frag 3, mesh.vert 4. So "lines" has
    // vertex 2, geometry 1 and fragment 0, and -1 marks a stage the program lacks.
    const Program expected[] = {{"lines", 2, -1, -1, 1, 0}, {"mesh", 4, -1, -1, -1, 3}};
    // Must stop the test on a mismatch, because the loop below uses this size to index `expected`,
    // which has two entries.
    ASSERT_EQ(programs_meta_size, 2);
    for (int i = 0; i < programs_meta_size; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(programs_meta[i].name, expected[i].name);
        EXPECT_EQ(programs_meta[i].vIndex, expected[i].vertex);
        EXPECT_EQ(programs_meta[i].tcsIndex, expected[i].tess_control);
        EXPECT_EQ(programs_meta[i].tesIndex, expected[i].tess_evaluation);
        EXPECT_EQ(programs_meta[i].gIndex, expected[i].geometry);
        EXPECT_EQ(programs_meta[i].fIndex, expected[i].fragment);
    }
}

TEST(GeneratedCode, ArraysHoldEveryShaderVerbatimInNameOrder) {
    const std::vector<std::pair<const char*, const char*>> gl33{
        {lines_fragment, "gl/3.3/lines.fragment"}, {lines_geom, "gl/3.3/lines.geom"},
        {lines_vert, "gl/3.3/lines.vert"},         {mesh_frag, "gl/3.3/mesh.frag"},
        {mesh_vert, "gl/3.3/mesh.vert"},
    };
    ASSERT_EQ(std::size(shader_code_array), gl33.size());
    for (std::size_t i = 0; i < gl33.size(); ++i) {
        SCOPED_TRACE(gl33[i].second);
        // On char pointers EXPECT_EQ compares addresses, so the array entry has to be the named
        // variable itself; the next line compares the text.
        EXPECT_EQ(shader_code_array[i], gl33[i].first);
        EXPECT_EQ(std::string(shader_code_array[i]), fixture_shader(gl33[i].second));
    }
    const std::vector<std::pair<const char*, const char*>> gles2{
        {gles_mesh_frag, "gles/2/mesh.frag"}, {gles_mesh_vert, "gles/2/mesh.vert"}};
    // The ES 2 shaders have an array of their own, with positions starting again at 0.
    ASSERT_EQ(std::size(gles_shader_code_array), gles2.size());
    for (std::size_t i = 0; i < gles2.size(); ++i) {
        SCOPED_TRACE(gles2[i].second);
        EXPECT_EQ(gles_shader_code_array[i], gles2[i].first);
        EXPECT_EQ(std::string(gles_shader_code_array[i]), fixture_shader(gles2[i].second));
    }
}

} // namespace
} // namespace PrismbakeTest
