#include "ProgramRunner.hpp"

namespace PrismbakeTest {
namespace {

namespace fs = std::filesystem;

struct PackCase {
    const char* fixture;
    bool trailing_slash; // run.sh passes plain directory names; both forms must work
};

void PrintTo(const PackCase& pack, std::ostream* out) {
    *out << pack.fixture;
}

class PackedOutput : public ProgramTest, public ::testing::WithParamInterface<PackCase> {};

// Fixture trees: "programs" (stage extensions kept and skipped, subdirectories, a.b.vert, .vert,
// frag and fragment for one program, a geometry-only program, ES 2 files outside the program
// table), "text" (quotes and backslashes, empty and CR LF lines, lines of 255, 256 and 700
// characters, an empty file, a last line without line end, no gles/2 folder) and "empty".
TEST_P(PackedOutput, MatchesTheExpectedTextByteForByte) {
    const fs::path fixture = fixtures_dir() / GetParam().fixture;
    const fs::path out_dir = scratch() / "out";
    const std::string slash = GetParam().trailing_slash ? "/" : "";
    // A longer stale file shows that the output replaces old content instead of overlaying it.
    write_file(out_dir / "GL.code", std::string(100000, 'x'));

    const RunResult result =
        run_prismbake({(fixture / "shaders").string() + slash, out_dir.string() + slash});

    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_file(out_dir / "GL.code"), read_file(fixture / "GL.code"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PackedOutput,
                         ::testing::Values(PackCase{"programs", true}, PackCase{"text", false},
                                           PackCase{"empty", true}),
                         [](const auto& info) { return std::string(info.param.fixture); });

} // namespace
} // namespace PrismbakeTest
