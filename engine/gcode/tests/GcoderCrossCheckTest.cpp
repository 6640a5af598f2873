// The analyser's time and filament estimate beside printrun's gcoder module on the same
// generated G-code, both with one fixed acceleration.

#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace Plyvex {
namespace {

using namespace gcode_consumers;

// A zigzag of extrusions and travels over a few layers, with varying feedrates.
std::string generated_program(uint32_t seed) {
    std::ostringstream out;
    // M82 makes E absolute, so the lines below write the running total e instead of each move's
    // own amount. M204 S1000 states the same acceleration that the test configures as 1000.
    out << "G21\nG90\nM82\nM204 S1000\nG92 E0\n";
    double e = 0;
    uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The shift keeps the upper 24 bits, because the low bits of such a generator repeat after
        // short periods. Dividing by 2^24 gives a value in [0, 1), so x and y stay within 20 to
        // 180.
        return double(state >> 8) / double(1u << 24);
    };
    for (int layer = 1; layer <= 5; ++layer) {
        out << "G1 Z" << 0.2 * layer << " F600\n";
        for (int i = 0; i < 600; ++i) {
            const double x = 20 + 160 * next();
            const double y = 20 + 160 * next();
            // The cast yields 0 to 7, so feed is one of 1200, 1800 and so on up to 5400; travels
            // double it.
            const int feed = 1200 + 600 * int(next() * 8);
            // Moves 0, 5, 10 and so on are travels: 120 of the 600 in a layer, leaving 480
            // extrusions.
            if (i % 5 == 0)
                out << "G0 X" << x << " Y" << y << " F" << feed * 2 << "\n";
            else {
                e += 0.02 + 0.5 * next();
                out << "G1 X" << x << " Y" << y << " E" << e << " F" << feed << "\n";
            }
        }
    }
    return out.str();
}

// Duration in seconds and filament length in mm as gcoder reports them.
bool run_gcoder(const std::filesystem::path& file, double& seconds, double& filament) {
    int status = -1;
    // With python3 -c the path that follows becomes sys.argv[1]. The script prints the two numbers
    // separated by a space, as the sscanf below expects.
    const std::string out = run_command("/usr/bin/python3 -c 'import sys\nfrom printrun import "
                                        "gcoder\ng = gcoder.GCode(open(sys.argv[1]).readlines())\n"
                                        "print(g.duration.total_seconds(), g.filament_length)' " +
                                            file.string(),
                                        status);
    // On a non-zero status nothing is parsed and both outputs keep the caller's values.
    return status == 0 && std::sscanf(out.c_str(), "%lf %lf", &seconds, &filament) == 2;
}

TEST(GcoderCrossCheck, TimeWithinFifteenPercentAndSameFilament) {
    if (!gcoder_available())
        GTEST_SKIP() << "printrun's gcoder module (Debian printcore) is not installed";
    testing_support::ScratchDir dir;
    for (uint32_t seed : {1u, 77u}) {
        const std::string program = generated_program(seed);
        const std::filesystem::path file = dir.dir() / ("zigzag" + std::to_string(seed) + ".gcode");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // gcoder opens it.
        std::ofstream(file) << program;
        double gcoder_seconds = 0, gcoder_filament = 0;
        ASSERT_TRUE(run_gcoder(file, gcoder_seconds, gcoder_filament));

        PrintConfig config;
        config.gcode_flavor.value = gcfMarlinLegacy;
        config.filament_diameter.values = {1.75};
        config.machine_max_acceleration_extruding.values = {1000, 1000};
        GCodeProcessor processor;
        processor.configure(config);
        processor.analyse_text(program);
        processor.finish(false, 0, 0);
        const GCodeProcessorResult& result = processor.result();

        const double seconds = result.statistics.modes[0].time;
        // The tolerance scales with gcoder's figure: for 1000 s, 850 to 1150 s passes.
        EXPECT_NEAR(seconds, gcoder_seconds, 0.15 * gcoder_seconds) << seed;
        double filament = 0;
        for (const GCodeMoveRecord& move : result.moves)
            if (move.type == MoveType::Extrude)
                filament += move.e_delta;
        EXPECT_NEAR(filament, gcoder_filament, 1e-3 * gcoder_filament) << seed;
    }
}

} // namespace
} // namespace Plyvex
