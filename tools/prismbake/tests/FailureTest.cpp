#include "ProgramRunner.hpp"

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace PrismbakeTest {
namespace {

namespace fs = std::filesystem;

using ::testing::HasSubstr;
using ::testing::StartsWith;

class Failures : public ProgramTest {
protected:
    // A shader tree with one good shader in each folder, and an empty output folder.
    void SetUp() override {
        ProgramTest::SetUp();
        write_file(root() / "gl/3.3/good.vert", "void main() {}\n");
        write_file(root() / "gles/2/good.vert", "void main() {}\n");
        fs::create_directories(out_dir());
    }
    fs::path root() const { return scratch() / "shaders"; }
    fs::path out_dir() const { return scratch() / "out"; }
    fs::path output() const { return out_dir() / "GL.code"; }

    // A failed run says why on stderr only, with exit code 1.
    void expect_failure(const RunResult& result, const std::string& culprit) const {
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, StartsWith("prismbake: "));
        EXPECT_THAT(result.err, HasSubstr(culprit));
    }
};

TEST_F(Failures, WrongArgumentCountPrintsUsageAndExitsWith2) {
    const std::vector<std::vector<std::string>> argument_lists{
        {}, {root().string()}, {root().string(), out_dir().string(), "extra"}};
    for (const auto& arguments : argument_lists) {
        SCOPED_TRACE(arguments.size());
        const RunResult result = run_prismbake(arguments);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, StartsWith("usage: prismbake <shader root> <output directory>\n"));
        EXPECT_FALSE(fs::exists(output()));
    }
}

TEST_F(Failures, OutputThatCannotBeOpenedIsReported) {
    const std::vector<std::pair<const char*, fs::path>> cases{
        {"missing output folder", scratch() / "no-such-folder"},
        {"GL.code is a folder", out_dir()},
    };
    fs::create_directories(output());
    for (const auto& [what, dir] : cases) {
        SCOPED_TRACE(what);
        expect_failure(run_prismbake({root().string(), dir.string()}),
                       "cannot open output file " + (dir / "GL.code").string());
    }
}

TEST_F(Failures, OutputThatCannotBeWrittenIsReportedAndRemoved) {
    // Output well past the one-block limit; the message on stderr stays below it.
    write_file(root() / "gl/3.3/long.frag", "void main() {}\n" + std::string(4096, '\n'));
    expect_failure(run_prismbake({root().string(), out_dir().string()}, 1),
                   "cannot write output file " + output().string());
    EXPECT_FALSE(fs::exists(output()));
}

// A FIFO would block the packer until something reads it, a device is no source file; both
// are refused before anything is written and left in place.
TEST_F(Failures, OutputThatIsNotARegularFileIsRefused) {
    ASSERT_EQ(mkfifo(output().c_str(), 0644), 0);
    expect_failure(run_prismbake({root().string(), out_dir().string()}),
                   "cannot open output file " + output().string() + ": not a regular file");
    EXPECT_TRUE(fs::is_fifo(output()));
    fs::remove(output());
    if (fs::exists("/dev/full")) {
        fs::create_symlink("/dev/full", output());
        expect_failure(run_prismbake({root().string(), out_dir().string()}),
                       "cannot open output file " + output().string() + ": not a regular file");
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(output())));
    }
}

// Unreadable even for root: a dangling link, and a FIFO, which would block a plain open.
TEST_F(Failures, ShaderThatCannotBeReadStopsBeforeTheOutputIsWritten) {
    fs::create_symlink(scratch() / "nowhere.frag", root() / "gles/2/broken.frag");
    ASSERT_EQ(mkfifo((root() / "gl/3.3/pipe.vert").c_str(), 0644), 0);
    // The ES 2 shaders are read first.
    const RunResult first = run_prismbake({root().string(), out_dir().string()});
    expect_failure(first, "cannot read shader " + (root() / "gles/2/broken.frag").string());
    EXPECT_FALSE(fs::exists(output()));

    fs::remove(root() / "gles/2/broken.frag");
    const RunResult second = run_prismbake({root().string(), out_dir().string()});
    expect_failure(second, "cannot read shader " + (root() / "gl/3.3/pipe.vert").string() +
                               ": not a regular file");
    EXPECT_FALSE(fs::exists(output()));
}

} // namespace
} // namespace PrismbakeTest
