#pragma once
// The command line of slicecli.

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace slicecli {

struct Options {
    std::string input;
    float cube = 0; // mm; 0: the model comes from `input`
    std::string output;
    std::vector<std::pair<std::string, std::string>> settings;
    // Worker threads of the slice; 0: as many as the machine has.
    int threads = 0;
    bool analyse = false;
    // A project's objects are moved to the middle of the bed, as a mesh is.
    bool centre = false;
    bool quiet = false;
    bool verbose = false; // the library's notes too, not only its warnings and errors
    bool timings = false; // wall and CPU time of each stage on standard error
    bool help = false;
    // --list-settings [PATTERN]: list the settings whose key contains the
    // pattern instead of slicing.
    bool list_settings = false;
    std::string settings_pattern;
};

// Throws std::runtime_error saying what is wrong with the command line.
Options parse_options(const std::vector<std::string>& arguments);
void print_usage(std::ostream& out);

} // namespace slicecli
