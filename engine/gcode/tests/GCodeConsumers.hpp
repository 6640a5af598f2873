#pragma once

// Real readers of exported files: gpx (syntax, translating for a Replicator 2X) and
// printrun's gcoder, run as the Debian packages install them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Commands of firmware gpx does not translate for the Replicator 2X: arcs,
// firmware retraction, motion limits, object labels, pressure advance.
inline const std::set<std::string> gpx_foreign_commands{"G2",   "G3",   "G10",  "G11",  "M201",
                                                        "M203", "M204", "M205", "M486", "M900"};

// gpx over a whole exported file (the x3g beside it), a syntax error
// counting only outside gpx_foreign_commands and `also_allowed`.
inline GpxCheck gpx_check_file(const std::string& gcode_path,
                               const std::set<std::string>& also_allowed = {}) {
    std::vector<std::string> lines;
    std::ifstream in(gcode_path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::set<std::string> allowed = gpx_foreign_commands;
    allowed.insert(also_allowed.begin(), also_allowed.end());
    return gpx_check(gcode_path, gcode_path + ".x3g", lines, allowed);
}

// A test failure for every syntax error gpx finds outside
// gpx_foreign_commands and `also_allowed`, and for a failing exit status.
inline void expect_gpx_accepts(const std::string& gcode_path,
                               const std::set<std::string>& also_allowed = {}) {
    const GpxCheck check = gpx_check_file(gcode_path, also_allowed);
    EXPECT_EQ(check.status, 0) << check.report.substr(0, 2000);
    for (const std::string& entry : check.unexpected)
        ADD_FAILURE() << entry;
}

// What printrun's gcoder reads of a file: layers, filament (mm) and the
// extent of the moves (mm).
struct GcoderFigures {
    int layers = 0;
    double filament = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmax = 0;
};

// False when gcoder fails or prints something else; `printed` holds its output.
inline bool gcoder_figures(const std::string& gcode_path, GcoderFigures& out,
                           std::string& printed) {
    int status = -1;
    printed = run_command("/usr/bin/python3 -c 'import sys\nfrom printrun import gcoder\n"
                          "g = gcoder.GCode(open(sys.argv[1]).readlines())\n"
                          "print(g.layers_count, g.filament_length, g.xmin, g.xmax, "
                          "g.ymin, g.ymax, g.zmax)' '" +
                              gcode_path + "' 2>&1",
                          status);
    return status == 0 &&
           std::sscanf(printed.c_str(), "%d %lf %lf %lf %lf %lf %lf", &out.layers, &out.filament,
                       &out.xmin, &out.xmax, &out.ymin, &out.ymax, &out.zmax) == 7;
}

// gcoder's filament per extruder for the file at `gcode_path` equals the
// engine's own figures within 0.5 %.
inline void expect_gcoder_filament_per_extruder(const std::string& gcode_path,
                                                const std::vector<double>& engine) {
    int status = -1;
    const std::string printed =
        run_command("/usr/bin/python3 -c 'import sys\nfrom printrun import gcoder\n"
                    "g = gcoder.GCode(open(sys.argv[1]).readlines())\n"
                    "print(*g.filament_length_multi)' '" +
                        gcode_path + "' 2>&1",
                    status);
    ASSERT_EQ(status, 0) << printed;
    std::istringstream read(printed);
    std::vector<double> gcoder;
    for (double value; read >> value;)
        gcoder.push_back(value);
    ASSERT_EQ(gcoder.size(), engine.size()) << printed;
    for (size_t e = 0; e < engine.size(); ++e)
        EXPECT_NEAR(gcoder[e], engine[e], engine[e] * 0.005) << "extruder " << e;
}

// The engine's figures per extruder: "; filament used [mm] = a, b, ..." in the
// file's statistics; empty without.
inline std::vector<double> engine_filament_lengths(const std::string& gcode) {
    const std::string key = "; filament used [mm] = ";
    const size_t at = gcode.rfind(key);
    std::vector<double> lengths;
    if (at == std::string::npos)
        return lengths;
    std::istringstream in(gcode.substr(at + key.size(), gcode.find('\n', at) - at - key.size()));
    for (std::string value; std::getline(in, value, ',');)
        lengths.push_back(std::stod(value));
    return lengths;
}

// The engine's own total over every extruder; -1 without statistics.
inline double engine_filament_mm(const std::string& gcode) {
    const std::vector<double> lengths = engine_filament_lengths(gcode);
    double total = 0;
    for (const double length : lengths)
        total += length;
    return lengths.empty() ? -1 : total;
}

// The G-code without its "; generated by ... on <date> at <time>" line.
inline std::string without_stamp(std::string gcode) {
    const size_t at = gcode.find("; generated by ");
    if (at != std::string::npos)
        gcode.erase(at, gcode.find('\n', at) - at);
    return gcode;
}

// The first line where two texts differ, with its number, as "n: a | b".
inline std::string first_difference(const std::string& a, const std::string& b) {
    std::istringstream in_a(a), in_b(b);
    std::string line_a, line_b;
    for (int n = 1;; ++n) {
        const bool more_a = bool(std::getline(in_a, line_a));
        const bool more_b = bool(std::getline(in_b, line_b));
        if (!more_a && !more_b)
            return "nowhere";
        if (!more_a || !more_b || line_a != line_b)
            return std::to_string(n) + ": " + (more_a ? line_a : "<end>") + " | " +
                   (more_b ? line_b : "<end>");
    }
}

} // namespace Plyvex::gcode_consumers
