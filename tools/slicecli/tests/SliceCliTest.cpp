// The example host program run as a user runs it.

#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct SliceCliRun {
    int status = -1;
    std::string output; // standard output and error together
};

SliceCliRun slice_cli_run(const std::string& arguments) {
    SliceCliRun run;
    const std::string command = std::string(SLICECLI_PROGRAM) + " " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(SliceCli, UnreadableModelsFailWithTheirReason) {
    testing_support::ScratchDir scratch;
    const std::string garbage = scratch.path("garbage.stl");
    std::ofstream(garbage) << "not a mesh";
    const SliceCliRun run = slice_cli_run("'" + garbage + "' -o '" + scratch.path("g.gcode") + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("neither a binary STL file"), std::string::npos) << run.output;
}

TEST(SliceCli, SlicesACubeAndAnalysesTheGCode) {
    testing_support::ScratchDir scratch;
    const std::string out = scratch.path("cube.gcode");
    const SliceCliRun run =
        slice_cli_run("--cube 10 --quiet --analyse --set layer_height=0.3 -o '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("G-code written to " + out), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Print time: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Filament: "), std::string::npos) << run.output;
    ASSERT_TRUE(std::filesystem::exists(out));
    std::ifstream gcode(out);
    std::string text((std::istreambuf_iterator<char>(gcode)), {});
    EXPECT_NE(text.find("layer_height = 0.3"), std::string::npos);
}

} // namespace
