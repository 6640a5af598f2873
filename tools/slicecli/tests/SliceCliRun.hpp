#pragma once

// slicecli run from the tests as a user runs it: its exit status, what it
// printed and the G-code it wrote.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/FileBytes.hpp"

#include <sys/wait.h>

#include <string>

namespace slicecli_testing {

struct SliceCliRun {
    int status = -1;    // the exit status; -1 when the program did not exit normally
    std::string output; // standard output, with standard error unless sent elsewhere
    std::string gcode;  // what a slice wrote, for `slice_cli_slice`
};

// `arguments` go to the shell as they stand; `errors`: a file for standard
// error, empty: into `output`. A run that blocks (on a FIFO, say) fails the
// test after 600 s instead of hanging it.
inline SliceCliRun slice_cli_run(const std::string& arguments, const std::string& errors = {}) {
    SliceCliRun run;
    const std::string command = "timeout 600 " + std::string(SLICECLI_PROGRAM) + " " + arguments +
                                (errors.empty() ? " 2>&1" : " 2>'" + errors + "'");
    int status = -1;
    run.output = Plyvex::gcode_consumers::run_command(command, status);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A quiet slice of `model` (a quoted path or "--cube SIZE") into `path` on
// `threads` threads, with `settings` added; the G-code is read back.
inline SliceCliRun slice_cli_slice(const std::string& model, const std::string& path, int threads,
                                   const std::string& settings = {}) {
    SliceCliRun run = slice_cli_run(model + " --quiet --threads " + std::to_string(threads) + " " +
                                    settings + " -o '" + path + "'");
    run.gcode = testing_support::file_bytes(path);
    return run;
}

} // namespace slicecli_testing
