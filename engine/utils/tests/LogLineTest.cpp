/*
 * Checks that each message becomes one captured line, whether it is streamed into a temporary
 * LogLine or formatted by log_line_printf. A ScopedCapture must be alive while the messages are
 * written, and log_line_text turns its lines into one string to compare. The tests cover line
 * ends, levels, standard output and several threads writing at once.
 */
#include "engine/utils/LogLine.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Plyvex {
namespace {

// The captured lines, one per line of text, each led by its level.
std::string log_line_text(const scrivo::ScopedCapture& capture) {
    std::string out;
    for (const scrivo::ScopedCapture::Line& line : capture.lines())
        out += std::string(scrivo::level_name(line.level)) + " " + line.text + "\n";
    return out;
}

TEST(LogLine, EachMessageIsOneLoggedLineWhateverItsOwnLineEnds) {
    const scrivo::ScopedCapture capture;
    LogLine() << "parse " << 3 << " files";
    LogLine() << "already ended\n";
    LogLine(scrivo::Level::warn) << "flushed" << std::flush;
    log_line_printf("region %zu - %s", size_t(7), "start");
    log_line_printf("note: %s\n", "kept");
    // A message with nothing streamed into it still logs an empty line, the closing "debug " of
    // the expected text.
    LogLine();
    EXPECT_EQ(log_line_text(capture), "debug parse 3 files\ndebug already ended\nwarn flushed\n"
                                      "debug region 7 - start\ndebug note: kept\ndebug \n");
}

TEST(LogLine, NothingReachesStandardOutput) {
    std::ostringstream captured;
    std::streambuf* previous = std::cout.rdbuf(captured.rdbuf());
    const scrivo::ScopedCapture capture;
    LogLine(scrivo::Level::error) << "a fault";
    log_line_printf("a note");
    // The old buffer goes back before captured is destroyed, or std::cout would keep a dangling
    // pointer.
    std::cout.rdbuf(previous);
    EXPECT_EQ(captured.str(), "");
    EXPECT_EQ(capture.lines().size(), 2u);
}

TEST(LogLine, LinesFromSeveralThreadsStayWhole) {
    constexpr int threads = 4, lines = 300;
    const scrivo::ScopedCapture capture;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < lines; ++i) {
                // Both ways of logging alternate, so they compete with each other as well as with
                // themselves.
                if (i % 2)
                    LogLine() << "thread " << t << " line " << i;
                else
                    log_line_printf("thread %d line %d", t, i);
            }
        });
    for (std::thread& worker : workers)
        worker.join();

    std::vector<std::vector<bool>> seen(threads, std::vector<bool>(lines, false));
    std::istringstream text(log_line_text(capture));
    std::string line;
    int count = 0;
    while (std::getline(text, line)) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "debug thread %d line %d", &t, &i), 2) << line;
        // sscanf ignores whatever follows the second number, so the line is rebuilt and compared
        // whole to catch two messages run together.
        ASSERT_EQ(line, "debug thread " + std::to_string(t) + " line " + std::to_string(i));
        ASSERT_TRUE(t >= 0 && t < threads && i >= 0 && i < lines) << line;
        EXPECT_FALSE(seen[size_t(t)][size_t(i)]) << line;
        seen[size_t(t)][size_t(i)] = true;
        ++count;
    }
    // With no pair seen twice and all in range, a count of 1200 means that every message arrived.
    EXPECT_EQ(count, threads * lines);
}

} // namespace
} // namespace Plyvex
