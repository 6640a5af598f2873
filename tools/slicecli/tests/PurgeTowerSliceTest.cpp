// A two-filament cube with the prime tower on, once per tower: the printer's own
// filament change (a vendor printer) and the ramming tower (any other). Each
// tool change is a tower block, the tower prints inside its footprint and
// brim, gpx and gcoder read the file, and 1 and 8 threads agree.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SliceCliRun.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace tower_consumers = Plyvex::gcode_consumers;

const std::string tower_two_filaments = "--set filament_diameter=1.75,1.75 --set wall_filament=2 "
                                        "--set enable_prime_tower=1 "
                                        "--set single_extruder_multi_material=0 "
                                        "--set wipe_tower_x=150 --set wipe_tower_y=40 "
                                        "--set prime_tower_width=35";

struct TowerBounds {
    double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
    size_t extrusions = 0;
};

// Where the extruding moves of the tower's role lie (relative E: E > 0 extrudes).
TowerBounds tower_extrusion_bounds(const std::string& gcode) {
    std::istringstream in(gcode);
    TowerBounds bounds;
    bool tower = false;
    double x = 0, y = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(";TYPE:") || line.starts_with("; FEATURE: ")) {
            tower = line.ends_with("Prime tower");
            continue;
        }
        if (!line.starts_with("G1 ") && !line.starts_with("G0 "))
            continue;
        const std::string move = line.substr(0, line.find(';'));
        std::istringstream words(move);
        double e = 0;
        for (std::string word; words >> word;) {
            if (word[0] == 'X')
                x = std::atof(word.c_str() + 1);
            else if (word[0] == 'Y')
                y = std::atof(word.c_str() + 1);
            else if (word[0] == 'E')
                e = std::atof(word.c_str() + 1);
        }
        // Moves that extrude along the tower; a bare E is the unretraction after it.
        if (tower && e > 0 &&
            (move.find('X') != std::string::npos || move.find('Y') != std::string::npos)) {
            bounds.min_x = std::min(bounds.min_x, x);
            bounds.max_x = std::max(bounds.max_x, x);
            bounds.min_y = std::min(bounds.min_y, y);
            bounds.max_y = std::max(bounds.max_y, y);
            ++bounds.extrusions;
        }
    }
    return bounds;
}

size_t tower_count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Seams at the back: the seam visibility raycast is about half of a cube's
// slice in the sanitizer build, and the tower does not depend on the seams.
void tower_cube_check(const std::string& tower_settings) {
    const std::string settings = tower_settings + " --set seam_position=back";
    testing_support::ScratchDir scratch;
    const slicecli_testing::SliceCliRun one =
        slicecli_testing::slice_cli_slice("--cube 20", scratch.path("one.gcode"), 1, settings);
    ASSERT_EQ(one.status, 0) << one.output;
    const slicecli_testing::SliceCliRun eight =
        slicecli_testing::slice_cli_slice("--cube 20", scratch.path("eight.gcode"), 8, settings);
    ASSERT_EQ(eight.status, 0) << eight.output;
    EXPECT_EQ(tower_consumers::without_stamp(one.gcode),
              tower_consumers::without_stamp(eight.gcode))
        << tower_consumers::first_difference(one.gcode, eight.gcode);

    EXPECT_GT(tower_count(one.gcode, "; CP TOOLCHANGE START"), 90u);
    // The tower stands at (150, 40), 35 mm wide, with the default 3 mm brim; its depth
    // stays below its width here.
    const TowerBounds bounds = tower_extrusion_bounds(one.gcode);
    ASSERT_GT(bounds.extrusions, 0u);
    const double brim = 3.5;
    EXPECT_GE(bounds.min_x, 150 - brim);
    EXPECT_LE(bounds.max_x, 150 + 35 + brim);
    EXPECT_GE(bounds.min_y, 40 - brim);
    EXPECT_LE(bounds.max_y, 40 + 35 + brim);

    const std::vector<double> engine = tower_consumers::engine_filament_lengths(one.gcode);
    ASSERT_EQ(engine.size(), 2u);
    if (std::filesystem::exists(tower_consumers::gpx_path)) {
        // The tower's dwell is "G4 S0", as Marlin-family firmware reads it (gpx wants P), and
        // the vendor's printers label objects with M624/M625.
        std::set<std::string> allowed = tower_consumers::gpx_foreign_commands;
        allowed.insert({"G4", "M624", "M625"});
        std::vector<std::string> lines;
        std::istringstream in(one.gcode);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        const tower_consumers::GpxCheck check = tower_consumers::gpx_check(
            scratch.path("one.gcode"), scratch.path("one.x3g"), lines, allowed);
        EXPECT_EQ(check.status, 0) << check.report.substr(0, 2000);
        for (const std::string& entry : check.unexpected)
            ADD_FAILURE() << entry;
    } else {
        GTEST_SKIP() << "gpx is not installed (Debian package gpx)";
    }
    if (!tower_consumers::gcoder_available())
        GTEST_SKIP() << "printrun's gcoder is not installed (Debian package printrun-common)";
    tower_consumers::expect_gcoder_filament_per_extruder(scratch.path("one.gcode"), engine);
}

TEST(SliceCliPurgeTowers, RammingTowerTakesEveryChange) {
    tower_cube_check(tower_two_filaments);
}

TEST(SliceCliPurgeTowers, VendorTowerLeavesTheChangeToThePrinter) {
    tower_cube_check(tower_two_filaments + " --set 'printer_model=Plyvex Forge S'");
}

// With the stock single-extruder multi-material the two filaments share one path: each tool
// change unloads one and loads the other through the tower. Neither counts as filament used;
// the summary states the file's figures, which gcoder confirms per filament.
TEST(SliceCliPurgeTowers, SummaryStatesTheFilamentTheFileAndGcoderCount) {
    testing_support::ScratchDir scratch;
    const std::string out = scratch.path("shared.gcode");
    const slicecli_testing::SliceCliRun run = slicecli_testing::slice_cli_run(
        "--cube 10 --set filament_diameter=1.75,1.75 --set wall_filament=2 "
        "--set enable_prime_tower=1 --set wipe_tower_x=150 --set wipe_tower_y=40 "
        "--set prime_tower_width=35 -o '" +
            out + "'",
        scratch.path("errors.txt"));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string gcode = testing_support::file_bytes(out);
    ASSERT_GT(tower_count(gcode, "; CP TOOLCHANGE LOAD"), 40u);
    const std::vector<double> engine = tower_consumers::engine_filament_lengths(gcode);
    ASSERT_EQ(engine.size(), 2u);
    const std::string stated = "Filament: " + [&] {
        std::ostringstream total;
        total.setf(std::ios::fixed);
        total.precision(2);
        total << engine[0] + engine[1];
        return total.str();
    }() + " mm\n";
    EXPECT_NE(run.output.find(stated), std::string::npos) << stated << run.output;
    if (!tower_consumers::gcoder_available())
        GTEST_SKIP() << "printrun's gcoder is not installed (Debian package printrun-common)";
    tower_consumers::expect_gcoder_filament_per_extruder(out, engine);
}

} // namespace
