// With support off, slicing warns about objects that would need it.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SupportShapes.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

namespace {

struct NecessityCliRun {
    int status = -1;
    std::string errors;
};

// Standard output is dropped: the warnings go to standard error alone.
NecessityCliRun necessity_cli_run(const std::string& arguments) {
    NecessityCliRun run;
    const std::string command =
        "timeout 300 " + std::string(SLICECLI_PROGRAM) + " " + arguments + " 2>&1 >/dev/null";
    int status = -1;
    run.errors = Plyvex::gcode_consumers::run_command(command, status);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(SliceCliSupportNecessity, TShapeWarnsOfItsCantileverAndACubeOfNothing) {
    testing_support::ScratchDir scratch;
    const std::string stl = slicecli_testing::write_t_shape(scratch);
    const NecessityCliRun t_shape = necessity_cli_run(
        "'" + stl + "' --quiet --set enable_support=0 -o '" + scratch.path("t.gcode") + "'");
    ASSERT_EQ(t_shape.status, 0) << t_shape.errors;
    // One sentence, not the title and advice joined by the engine's "#".
    EXPECT_NE(t_shape.errors.find("warning: floating cantilever: Please re-orient the object or "
                                  "enable support generation.\n"),
              std::string::npos)
        << t_shape.errors;

    const NecessityCliRun cube = necessity_cli_run("--cube 10 --quiet --set enable_support=0 -o '" +
                                                   scratch.path("c.gcode") + "'");
    ASSERT_EQ(cube.status, 0) << cube.errors;
    EXPECT_EQ(cube.errors.find("support generation"), std::string::npos) << cube.errors;
}

} // namespace
