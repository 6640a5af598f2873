#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/ProgressText.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/FileBytes.hpp"
#include "testing/FileSizeLimit.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <tuple>

namespace Plyvex {
namespace {

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Offsets just past every line feed of `text`.
std::vector<size_t> line_feed_ends(const std::string& text) {
    std::vector<size_t> ends;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            ends.push_back(i + 1);
    return ends;
}

GCodeMoveList moves_at(std::initializer_list<uint32_t> lines) {
    GCodeMoveList moves;
    for (uint32_t line : lines) {
        moves.emplace_back();
        moves.back().line_no = line;
    }
    return moves;
}

std::vector<uint32_t> line_numbers(const GCodeMoveList& moves) {
    std::vector<uint32_t> lines;
    for (const GCodeMoveRecord& move : moves)
        lines.push_back(move.line_no);
    return lines;
}

class TimePostProcessTest : public testing::Test {
protected:
    void SetUp() override {
        GCodeProcessor::vendor_dialect = false;
        std::cout.rdbuf(nullptr); // the progress texts of the post-processing
        times.reset();
        ModePlanner& normal = times.planners[0];
        normal.progress_mask = "M73 P%s R%s\n";
        normal.stop_mask = "M73 C%s\n";
        ModePlanner& stealth = times.planners[1];
        stealth.progress_mask = "M73 Q%s S%s\n";
        stealth.stop_mask = "M73 D%s\n";
    }
    void TearDown() override {
        std::cout.rdbuf(saved_cout_);
        GCodeProcessor::vendor_dialect = saved_dialect_;
    }

    // Runs the post-processing over `input`; returns the rewritten file.
    std::string run(const std::string& input, GCodeMoveList& moves, bool scratch = false) {
        write_file(path, input);
        times.post_process(path, moves, &line_ends, 7, 123.456f, 30, scratch);
        return testing_support::file_bytes(path);
    }

    testing_support::ScratchDir scratch;
    const std::string path = scratch.path("print.gcode");
    TimeProcessor times;
    std::vector<size_t> line_ends;

private:
    std::streambuf* saved_cout_ = std::cout.rdbuf();
    bool saved_dialect_ = GCodeProcessor::vendor_dialect;
};

TEST_F(TimePostProcessTest, PlaceholdersProgressLinesTrailerAndShiftedMoves) {
    ModePlanner& normal = times.planners[0];
    normal.time = 600;
    normal.motion_line_times = {{1, 60}, {2, 300}, {3, 540}, {4, 600}};
    normal.time_per_move_type[size_t(MoveType::Travel)] = 100;
    normal.time_per_move_type[size_t(MoveType::Extrude)] = 500;
    normal.time_per_role[size_t(ExtrusionRole::OuterWall)] = 200;
    normal.time_per_role[size_t(ExtrusionRole::SparseInfill)] = 300;
    const std::string input = ";_GP_FIRST_LINE_M73_PLACEHOLDER\n"
                              ";_GP_ESTIMATED_PRINTING_TIME_PLACEHOLDER\n"
                              ";_GP_TOTAL_LAYER_NUMBER_PLACEHOLDER\r\n" // not recognised
                              "G1 X1\n"                                 // no cache entry
                              "G1 X2 ; comment\n"
                              "M73 P5\n"
                              "G10\n"
                              "G1 X3\n"
                              "  G1 X4\n"
                              ";_GP_LAST_LINE_M73_PLACEHOLDER\n"
                              "G1 X5";
    GCodeMoveList moves = moves_at({0, 4, 5, 8, 9, 11});
    const std::string expected = "M73 P0 R10\n"
                                 "; total estimated time: 10m 0s\n"
                                 "; filament used [mm]: 123.46\n"
                                 "; type_times_1 =  8,100.000000; 10,500.000000; \n"
                                 "; type_times_2 =  2,200.000000; 4,300.000000; \n"
                                 "; type_times_3 =  600.000\n"
                                 "; estimated printing time (normal mode) = 10m 30s\n"
                                 ";_GP_TOTAL_LAYER_NUMBER_PLACEHOLDER\r\n"
                                 "G1 X1\n"
                                 "M73 P10 R9\n"
                                 "G1 X2 ; comment\n"
                                 "M73 P5\n"
                                 "G10\n"
                                 "M73 P50 R5\n"
                                 "G1 X3\n"
                                 "M73 P90 R1\n"
                                 "  G1 X4\n"
                                 "M73 P100 R0\n"
                                 "M73 P100 R0\n"
                                 "G1 X5; gcode_lines = 21";
    EXPECT_EQ(run(input, moves), expected);
    EXPECT_EQ(line_ends, line_feed_ends(expected));
    // Each move still names its own line of the new file.
    EXPECT_EQ(line_numbers(moves), (std::vector<uint32_t>{0, 9, 11, 15, 17, 20}));
    EXPECT_FALSE(std::filesystem::exists(path + ".postprocess"));
}

TEST_F(TimePostProcessTest, StopsAreAnnouncedInMinutesAndOnTheLastLineBeforeThem) {
    ModePlanner& normal = times.planners[0];
    normal.time = 600;
    normal.motion_line_times = {{1, 100}, {2, 250}, {3, 300}, {4, 600}};
    normal.stop_points = {{3, 300}};
    times.planners[1].enabled = true;
    times.planners[1].time = 1200;
    const std::string input =
        ";_GP_FIRST_LINE_M73_PLACEHOLDER\nG1 X0\nG1 X1\nG1 X2\nG1 X3\nG1 X4\n";
    GCodeMoveList moves;
    EXPECT_EQ(run(input, moves), "M73 P0 R10\nM73 C5\nM73 Q0 S20\n"
                                 "G1 X0\n"
                                 "M73 P16 R8\nM73 C3\nG1 X1\n"
                                 "M73 P41 R5\nM73 C0\nG1 X2\n"
                                 "M73 P50 R5\nG1 X3\n"
                                 "M73 P100 R0\nG1 X4\n"
                                 "; gcode_lines = 15");
}

TEST_F(TimePostProcessTest, DisabledProgressRemovesM73LinesAndKeepsOtherPlaceholders) {
    times.disable_m73 = true;
    times.planners[0].time = 60;
    times.planners[0].motion_line_times = {{0, 10}, {1, 60}};
    const std::string input = ";_GP_FIRST_LINE_M73_PLACEHOLDER\n"
                              "M73 P0 R1\n"
                              " \tM73 Q0\r\n"
                              "M731 S1\n"
                              "G1 X1\n"
                              ";_GP_TOTAL_LAYER_NUMBER_PLACEHOLDER\n"
                              "G1 X2\n"
                              ";_GP_LAST_LINE_M73_PLACEHOLDER\n";
    GCodeMoveList moves = moves_at({5, 7});
    EXPECT_EQ(run(input, moves),
              "M731 S1\nG1 X1\n; total layer number: 7\nG1 X2\n; gcode_lines = 5");
    EXPECT_EQ(line_numbers(moves), (std::vector<uint32_t>{2, 4}));
}

TEST_F(TimePostProcessTest, LineEndsSplitBetweenReadsAndEmptyInput) {
    GCodeMoveList moves;
    EXPECT_EQ(run("", moves), "; gcode_lines = 1");
    EXPECT_TRUE(line_ends.empty());

    // The CR of a CR LF pair ends the first 640 KiB read; its LF opens the next one.
    const std::string long_line = ";" + std::string(655358, 'a') + "\r\n";
    const std::string input = long_line + "G1 X1\rG1 X2\r\n";
    times.planners[0].time = 120;
    times.planners[0].motion_line_times = {{1, 60}};
    moves = moves_at({2, 3});
    EXPECT_EQ(run(input, moves), long_line + "G1 X1\rM73 P50 R1\nG1 X2\r\n; gcode_lines = 5");
    EXPECT_EQ(line_numbers(moves), (std::vector<uint32_t>{2, 4}));
}

TEST_F(TimePostProcessTest, LinesOfManyReadsPassWithProgressLinesBetween) {
    // Two reads' worth of motion lines, progress changing in each read: the lines around
    // every inserted line and those cut by the end of a read come out whole and in order.
    std::string input;
    std::string expected;
    for (uint32_t k = 0; k < 130000; ++k) {
        const std::string line = "G1 X" + std::to_string(k) + "\n";
        if (k == 50000)
            expected += "M73 P50 R50\n";
        if (k == 100000)
            expected += "M73 P75 R25\n";
        input += line;
        expected += line;
    }
    ASSERT_GT(input.size(), 2 * 655360u);
    expected += "; gcode_lines = 130003";
    times.planners[0].time = 6000;
    times.planners[0].motion_line_times = {{50000, 3000}, {100000, 4500}};
    GCodeMoveList moves = moves_at({50001, 100001});
    EXPECT_TRUE(run(input, moves) == expected);
    EXPECT_EQ(line_ends, line_feed_ends(expected));
    EXPECT_EQ(line_numbers(moves), (std::vector<uint32_t>{50002, 100003}));
}

TEST_F(TimePostProcessTest, ScratchInputGoesForTheSameRewrite) {
    // Several reads' worth of lines with progress lines between: a scratch input is removed
    // while the copy is synced, and the copy takes its place with the same bytes and moves.
    std::string input = ";_GP_FIRST_LINE_M73_PLACEHOLDER\n";
    for (uint32_t k = 0; k < 200000; ++k)
        input += "G1 X" + std::to_string(k % 997) + " E0.01\n";
    times.planners[0].time = 6000;
    for (uint32_t k = 0; k < 200000; k += 1000)
        times.planners[0].motion_line_times.push_back({k, float(k) * 0.03f});
    GCodeMoveList kept = moves_at({1, 150001});
    const std::string expected = run(input, kept);
    const std::vector<size_t> expected_ends = line_ends;
    for (const int threads : {1, 8}) {
        GCodeMoveList moves = moves_at({1, 150001});
        std::string output;
        tbb::task_arena(threads).execute([&] { output = run(input, moves, true); });
        EXPECT_TRUE(output == expected) << threads << " threads";
        EXPECT_EQ(line_ends, expected_ends) << threads << " threads";
        EXPECT_EQ(line_numbers(moves), line_numbers(kept)) << threads << " threads";
        EXPECT_FALSE(std::filesystem::exists(path + ".postprocess")) << threads << " threads";
    }
}

TEST_F(TimePostProcessTest, FailuresLeaveTheFileAndNoPartialCopy) {
    GCodeMoveList moves = moves_at({1});
    const auto message_of = [&](const std::string& target) {
        try {
            times.post_process(target, moves, &line_ends, 0, 0, 0, false);
        } catch (const RuntimeError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message_of(scratch.path("missing.gcode")),
              "Time estimator post process export failed.\nCannot open file for reading.\n");

    // A folder opens but cannot be read.
    const std::string folder = scratch.path("folder.gcode");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(message_of(folder),
              "Time estimator post process export failed.\nError while reading from file.\n");
    EXPECT_FALSE(std::filesystem::exists(folder + ".postprocess"));

    // A link planted at the copy's name is refused, never written through: neither the
    // device nor a file it leads to is touched.
    const std::string input = ";_GP_FIRST_LINE_M73_PLACEHOLDER\n" + std::string(70000, ';') + "\n";
    write_file(path, input);
    const std::string victim = scratch.path("victim");
    write_file(victim, "victim");
    for (const std::string& target : {std::string("/dev/full"), victim}) {
        std::filesystem::create_symlink(target, path + ".postprocess");
        EXPECT_EQ(message_of(path),
                  "Time estimator post process export failed.\nCannot open file for writing.\n");
        EXPECT_TRUE(std::filesystem::is_symlink(path + ".postprocess"));
        EXPECT_EQ(testing_support::file_bytes(path), input);
        std::filesystem::remove(path + ".postprocess");
    }
    EXPECT_EQ(testing_support::file_bytes(victim), "victim");
    EXPECT_EQ(moves.front().line_no, 1u);

    // A full disk: the copy is removed and the file stays as it was.
    {
        const testing_support::FileSizeLimit full_disk(65536);
        EXPECT_EQ(message_of(path),
                  "Time estimator post process export failed.\nIs the disk full?\n");
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + ".postprocess")));
    EXPECT_EQ(testing_support::file_bytes(path), input);
    EXPECT_EQ(moves.front().line_no, 1u);

    // Small enough for one write: the failure shows when the copy is closed.
    write_file(path, "G1 X1\n");
    {
        const testing_support::FileSizeLimit full_disk(2);
        EXPECT_EQ(message_of(path),
                  "Time estimator post process export failed.\nIs the disk full?\n");
    }
    EXPECT_EQ(testing_support::file_bytes(path), "G1 X1\n");
}

TEST(ProgressText, DurationsMinutesAndPercentages) {
    constexpr float infinite = std::numeric_limits<float>::infinity();
    const std::pair<float, const char*> durations[] = {
        {86400, "1d 0h 0m 0s"},
        {90061, "1d 1h 1m 1s"},
        {3661, "1h 1m 1s"},
        {3725, "1h 2m 5s"},
        {61, "1m 1s"},
        {59.7f, "59s"},
        {0, "0.000000s"},
        {1, "1.000000s"},
        {0.5f, "0.500000s"},
        // Past 2^31 s the text saturates instead of showing each field at its limit.
        {1e30f, "24855d 3h 14m 8s"},
        {infinite, "24855d 3h 14m 8s"},
        {-60, "0.000000s"},
        {-infinite, "0.000000s"},
        {std::numeric_limits<float>::quiet_NaN(), "0.000000s"},
    };
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(seconds_to_dhms_text(seconds), text) << seconds;

    constexpr float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(whole_minutes(59.4f), 0);
    EXPECT_EQ(whole_minutes(59.5f), 1);
    EXPECT_EQ(whole_minutes(inf), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(whole_minutes(std::numeric_limits<float>::quiet_NaN()), 0);
    // No total time: nothing to be a share of.
    EXPECT_EQ(progress_percent(0, 0), 0);
    EXPECT_EQ(progress_percent(5, 0), 0);
    EXPECT_EQ(progress_percent(50, 100), 50);
    EXPECT_EQ(progress_percent(1e30f, 1e-30f), 100);
    EXPECT_EQ(format_progress_line("M73 P%s R%s\n", 7, -3), "M73 P7 R-3\n");
}

TEST_F(TimePostProcessTest, ZeroTotalTimeGivesZeroProgress) {
    times.planners[0].time = 0;
    times.planners[0].motion_line_times = {{0, 0}, {1, 0}};
    GCodeMoveList moves;
    EXPECT_EQ(run(";_GP_FIRST_LINE_M73_PLACEHOLDER\nG1 X1\nG1 X2\n", moves),
              "M73 P0 R0\nG1 X1\nG1 X2\n; gcode_lines = 4");
}

} // namespace
} // namespace Plyvex

namespace Plyvex {
namespace {

// The file is shared out in parts handled at once on several threads: each part starts in
// the state the lines before it leave, so the file, its line ends and the moves' line numbers
// come out as on one thread, whatever the line ends and wherever the progress changes.
TEST_F(TimePostProcessTest, PartsOnSeveralThreadsWriteWhatOneThreadWrites) {
    struct Case {
        const char* name;
        const char* line_end;
        bool stealth;
        bool disable_m73;
        bool stops;
    };
    const Case cases[] = {
        {"line feeds, both modes", "\n", true, false, false},
        {"carriage return and line feed", "\r\n", false, false, false},
        {"lone carriage returns", "\r", true, false, false},
        {"progress lines dropped", "\n", false, true, false},
        {"stops announced", "\n", true, false, true},
    };
    constexpr uint32_t motions = 200000;
    for (const Case& c : cases) {
        std::string input =
            ";_GP_FIRST_LINE_M73_PLACEHOLDER\n;_GP_ESTIMATED_PRINTING_TIME_PLACEHOLDER\n";
        for (uint32_t k = 0; k < motions; ++k) {
            input += "G1 X" + std::to_string(k % 997) + " E0.01" + c.line_end;
            if (k % 5 == 0)
                input += std::string(";TYPE:Sparse infill") + c.line_end;
            if (k % 7919 == 0)
                input += std::string("M73 P1 R2") + c.line_end;
        }
        input += ";_GP_LAST_LINE_M73_PLACEHOLDER\n";
        const auto run_on = [&](size_t threads) {
            times.reset();
            SetUp();
            times.disable_m73 = c.disable_m73;
            for (size_t m = 0; m < (c.stealth ? 2 : 1); ++m) {
                ModePlanner& planner = times.planners[m];
                planner.enabled = true;
                planner.time = 3000 + 500 * float(m);
                // Some motion lines without a time, some twice; the time grows in steps
                // that move the percentage and the minutes at different lines.
                for (uint32_t k = 0; k < motions; k += 1 + k % 3) {
                    planner.motion_line_times.push_back({k, float(k) * planner.time / motions});
                    // A second entry far ahead of the first, which alone counts.
                    if (k % 11 == 0)
                        planner.motion_line_times.push_back(
                            {k, (float(k) / motions + 0.2f) * planner.time});
                }
                if (c.stops)
                    planner.stop_points = {{motions / 3, planner.time / 3},
                                           {2 * motions / 3, 2 * planner.time / 3}};
            }
            GCodeMoveList moves = moves_at({1, 5000, 123456, 400000});
            std::string output;
            tbb::task_arena(int(threads)).execute([&] { output = run(input, moves); });
            return std::tuple{std::move(output), line_ends, line_numbers(moves)};
        };
        const auto one = run_on(1);
        const auto several = run_on(8);
        EXPECT_TRUE(std::get<0>(one) == std::get<0>(several)) << c.name;
        EXPECT_GT(std::get<0>(one).size(), 4 * 655360u) << c.name;
        if (!c.disable_m73) {
            size_t progress_lines = 0;
            for (size_t at = 0; (at = std::get<0>(one).find("M73 P", at)) != std::string::npos;
                 ++at)
                ++progress_lines;
            EXPECT_GT(progress_lines, 100u) << c.name;
        }
        EXPECT_EQ(std::get<1>(one), std::get<1>(several)) << c.name;
        EXPECT_EQ(std::get<2>(one), std::get<2>(several)) << c.name;
    }
}

} // namespace
} // namespace Plyvex
