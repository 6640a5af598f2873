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

// Redirects standard output into a string for the guard's lifetime.
class CapturedStdout {
public:
    CapturedStdout() : previous_(std::cout.rdbuf(captured_.rdbuf())) {}
    ~CapturedStdout() { std::cout.rdbuf(previous_); }
    std::string text() const { return captured_.str(); }

private:
    std::ostringstream captured_;
    std::streambuf* previous_;
};

TEST(LogLine, EachMessageIsOneLineWhateverItsOwnLineEnds) {
    CapturedStdout out;
    LogLine() << "parse " << 3 << " files";
    LogLine() << "already ended\n";
    LogLine() << "flushed" << std::flush;
    log_line_printf("region %zu - %s", size_t(7), "start");
    log_line_printf("warning: %s\n", "kept");
    LogLine();
    EXPECT_EQ(out.text(), "parse 3 files\nalready ended\nflushed\nregion 7 - start\n"
                          "warning: kept\n\n");
}

TEST(LogLine, LinesFromSeveralThreadsStayWhole) {
    constexpr int threads = 4, lines = 300;
    CapturedStdout out;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < lines; ++i) {
                if (i % 2)
                    LogLine() << "thread " << t << " line " << i;
                else
                    log_line_printf("thread %d line %d", t, i);
            }
        });
    for (std::thread& worker : workers)
        worker.join();

    std::vector<std::vector<bool>> seen(threads, std::vector<bool>(lines, false));
    std::istringstream text(out.text());
    std::string line;
    int count = 0;
    while (std::getline(text, line)) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        ASSERT_EQ(line, "thread " + std::to_string(t) + " line " + std::to_string(i));
        ASSERT_TRUE(t >= 0 && t < threads && i >= 0 && i < lines) << line;
        EXPECT_FALSE(seen[size_t(t)][size_t(i)]) << line;
        seen[size_t(t)][size_t(i)] = true;
        ++count;
    }
    EXPECT_EQ(count, threads * lines);
}

} // namespace
} // namespace Plyvex
