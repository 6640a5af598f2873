// Ctrl-C during a slice of a large model: the program stops at once with the
// shell's status for it and leaves no G-code behind.

#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/StlFile.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace {

TEST(SliceCliCancel, CtrlCStopsTheSliceWithStatus130AndNoOutput) {
    testing_support::ScratchDir scratch;
    const std::string model = scratch.path("elephant.stl");
    const std::optional<Plyvex::IndexedMesh> elephant = Plyvex::test::refined_elephant_on_bed();
    if (!elephant)
        GTEST_SKIP() << "libcgal-demo is not installed: no refined elephant";
    ASSERT_TRUE(slicecli_testing::write_binary_stl(model, *elephant));
    const std::string out = scratch.path("elephant.gcode");
    const std::string errors = scratch.path("errors.txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::execl(SLICECLI_PROGRAM, SLICECLI_PROGRAM, model.c_str(), "-o", out.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Into the engine's stages: the walls of the whole elephant take a while.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    while (testing_support::file_bytes(errors).find("] Generating walls") == std::string::npos &&
           Clock::now() - started < std::chrono::seconds(300))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(::kill(child, SIGINT), 0);
    int status = 0;
    // Not a speed figure: a stop that waited for the end of the slice would
    // leave G-code; this bound only keeps a hang from stalling the suite.
    const Clock::time_point asked = Clock::now();
    while (::waitpid(child, &status, WNOHANG) == 0 &&
           Clock::now() - asked < std::chrono::seconds(120))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Clock::now() - asked >= std::chrono::seconds(120)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "still slicing two minutes after Ctrl-C";
    }
    const std::string said = testing_support::file_bytes(errors);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 130) << said;
    EXPECT_NE(said.find("slicecli: stopped by Ctrl-C\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("Slicing finished"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));
}

} // namespace
