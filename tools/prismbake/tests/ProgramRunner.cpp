/*
 * Runs the packer as a child process for the tests and hands back its exit code and captured
 * output. A test's SetUp empties its scratch folder first; run_prismbake then sends the child's
 * two output streams to files there, waits for it to end and reads them back. Setup and file
 * failures are thrown as exceptions, while a failing packer is reported in the result for the test
 * to judge.
 */
#include "ProgramRunner.hpp"

#include "testing/TestSourceDir.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace PrismbakeTest {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    // Binary mode keeps CR LF line ends as they are, which the byte-for-byte comparisons depend
    // on.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Flushing here brings out write errors that would otherwise pass unnoticed when the
    // destructor closes the file.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

namespace {

// The packer is built beside the test binary.
fs::path build_dir() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

} // namespace

fs::path fixtures_dir() {
    return testing_support::test_source_dir() / "fixtures";
}

void ProgramTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        // Parameterised tests have slashes in their names, which would make nested folders:
        // "Fixtures/PackedOutput" becomes "Fixtures_PackedOutput". The cast is needed because
        // isalnum is undefined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.') {
            c = '_';
        }
    }
    scratch_ = build_dir() / "scratch" / name;
    // Files left by an earlier run go first, so a test cannot pass on old output.
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
}

RunResult ProgramTest::run_prismbake(const std::vector<std::string>& arguments,
                                     int file_size_limit_blocks) const {
    const std::string packer = (build_dir() / "prismbake").string();
    const std::string out_path = (scratch_ / "stdout.txt").string();
    const std::string err_path = (scratch_ / "stderr.txt").string();
    // The limit is set by a shell that then becomes the packer; the signal for a write past
    // it is ignored so that the write fails instead.
    const std::string limit_script = "ulimit -f " + std::to_string(file_size_limit_blocks) +
                                     " && trap '' XFSZ && exec \"$0\" \"$@\"";
    const bool limited = file_size_limit_blocks > 0;
    const std::string program = limited ? "/bin/sh" : packer;
    // argv only borrows its pointers, so the strings behind them must live until posix_spawn
    // returns; that is why even "-c" has a named variable.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    const std::string run_script = "-c";
    if (limited) {
        // After "-c" and the script, the shell takes the next word as $0, here the packer's path,
        // and the rest as "$@", so arguments with spaces arrive whole.
        for (const std::string* word : {&run_script, &limit_script, &packer}) {
            argv.push_back(const_cast<char*>(word->c_str()));
        }
    }
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawn_error =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawn_error != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        throw std::runtime_error("cannot wait for " + program);
    }
    RunResult result;
    // A child killed by a signal gets the shell's convention of 128 plus the signal number, so
    // signal 11 gives 139 and cannot be taken for a normal exit with 0.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

} // namespace PrismbakeTest
