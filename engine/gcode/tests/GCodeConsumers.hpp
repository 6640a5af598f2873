#pragma once

// Real readers of exported files: gpx (syntax, translating for a Replicator 2X) and
// printrun's gcoder, run as the Debian packages install them.

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace Plyvex::gcode_consumers {

constexpr const char* gpx_path = "/usr/bin/gpx";

inline bool gcoder_available() {
    return std::system("/usr/bin/python3 -c 'import printrun.gcoder' >/dev/null 2>&1") == 0;
}

// The output of `command` (stderr included when the command says so); `status` is its exit
// status, -1 when it could not start.
inline std::string run_command(const std::string& command, int& status) {
    status = -1;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    if (!pipe)
        return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    status = ::pclose(pipe);
    return out;
}

// What printrun's gcoder reads from a G-code file.
struct GcoderSummary {
    int layers = 0;
    double filament = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmax = 0;
};

// False when gcoder fails on the file (or is not installed).
inline bool gcoder_summary(const std::string& path, GcoderSummary& out) {
    const std::string command = "/usr/bin/python3 -c 'import sys\nfrom printrun import gcoder\n"
                                "g = gcoder.GCode(open(sys.argv[1]).readlines())\n"
                                "print(g.layers_count, g.filament_length, g.xmin, g.xmax, "
                                "g.ymin, g.ymax, g.zmax)' '" +
                                path + "'";
    int status = -1;
    const std::string printed = run_command(command, status);
    return status == 0 &&
           std::sscanf(printed.c_str(), "%d %lf %lf %lf %lf %lf %lf", &out.layers, &out.filament,
                       &out.xmin, &out.xmax, &out.ymin, &out.ymax, &out.zmax) == 7;
}

struct GpxCheck {
    int status = -1;
    std::string report;
    // "report entry / on: line" for every syntax error on a command outside the allowed set.
    std::vector<std::string> unexpected;
};

// Translates `gcode_path` with gpx; a syntax error counts only on a line whose command is
// not in `allowed` (commands of firmware gpx does not translate for).
inline GpxCheck gpx_check(const std::string& gcode_path, const std::string& x3g_path,
                          const std::vector<std::string>& lines,
                          const std::set<std::string>& allowed) {
    GpxCheck check;
    check.report = run_command(std::string(gpx_path) + " -r -v -m r2x '" + gcode_path + "' '" +
                                   x3g_path + "' 2>&1",
                               check.status);
    const std::regex error_line(R"(\(line (\d+)\) Syntax error)");
    std::istringstream entries(check.report);
    for (std::string entry; std::getline(entries, entry);) {
        std::smatch match;
        if (!std::regex_search(entry, match, error_line))
            continue;
        const size_t number = std::stoul(match[1]);
        if (number == 0 || number > lines.size()) {
            check.unexpected.push_back(entry + " / past the end");
            continue;
        }
        const std::string& line = lines[number - 1];
        if (!allowed.count(line.substr(0, line.find_first_of(" ;"))))
            check.unexpected.push_back(entry + " / on: " + line);
    }
    return check;
}

} // namespace Plyvex::gcode_consumers
