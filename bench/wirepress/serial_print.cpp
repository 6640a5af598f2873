// A 20,000-line print over a socat pseudo-terminal pair to the firmware
// stand-in: our lines per second beside printrun's printcore on the same
// file in the same run (vs_printcore), and with 1 % of the lines corrupted
// against the clean print (vs_clean).

#include "ChildProcess.hpp"
#include "PtyPrinter.hpp"
#include "testing/SplitMix.hpp"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using wirepress_testing::ChildProcess;
using wirepress_testing::FakeFirmware;
using wirepress_testing::FakeFirmwareOptions;

constexpr int kLines = 20000;

// A scratch folder for the benchmark's run, removed at exit.
struct BenchFolder {
    std::filesystem::path dir;
    BenchFolder() {
        // The process id in the name keeps benchmark processes that run at the same time out of
        // each other's folder.
        dir = std::filesystem::temp_directory_path() /
              ("plyvex_bench_serial_print_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        testing_support::SplitMix random(20000);
        std::ofstream out(dir / "part.gcode");
        out << "; bench\nG28\n";
        // G28 is the first command, so one move fewer is written to reach 20,000 commands; the
        // leading comment line is not counted.
        for (int i = 0; i < kLines - 1; ++i)
            out << "G1 X" << random.below(200) << "." << random.below(1000) << " Y"
                << random.below(200) << "." << random.below(1000) << " E" << i << ".0125\n";
    }
    ~BenchFolder() {
        std::error_code ignored;
        // The overload with an error code is used so that a failed removal does not throw from the
        // destructor.
        std::filesystem::remove_all(dir, ignored);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

const BenchFolder& folder() {
    static const BenchFolder f;
    return f;
}

// Owns the socat process that joins the two ends, so it must outlive whatever has either end open.
// The tag keeps the links and log of our print apart from those of printcore.
struct Pair {
    std::string host, printer;
    std::unique_ptr<ChildProcess> socat;
    explicit Pair(const std::string& tag) {
        host = folder().path(tag + "_host");
        printer = folder().path(tag + "_printer");
        socat = std::make_unique<ChildProcess>(
            std::vector<std::string>{"socat", "pty,raw,echo=0,link=" + host,
                                     "pty,raw,echo=0,link=" + printer},
            folder().path(tag + "_socat.log"));
        // socat makes the links some time after it starts, so opening them at once could fail.
        // stat follows a link, so the wait ends only when both lead to an existing terminal.
        wirepress_testing::processEventsUntil(
            [&] {
                struct stat st {};
                return ::stat(host.c_str(), &st) == 0 && ::stat(printer.c_str(), &st) == 0;
            },
            10000);
    }
};

// Seconds of one print by us; negative when it did not finish.
double our_print(double corruptShare) {
    // Declared first and so destroyed last, after the device and the firmware that use its ends.
    Pair pair("us");
    FakeFirmwareOptions options;
    options.corruptShare = corruptShare;
    // A fixed seed gives each run the same starting point for the corruption.
    options.seed = 3;
    auto firmware = FakeFirmware::openPath(pair.printer, options);
    if (!firmware)
        return -1;
    auto device = wirepress_testing::systemDevice(pair.host, 115200);
    // The device already exists here, so creating it is not counted.
    const auto start = std::chrono::steady_clock::now();
    device->startPrintFromFile(QByteArray::fromStdString(folder().path("part.gcode")), 600);
    // Events are processed while waiting, and a print that is still going at the time limit counts
    // as failed.
    if (!wirepress_testing::processEventsUntil([&] { return !device->isPrinting(); }, 300000))
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds of printcore's print of the same file (with its connecting).
double printcore_print() {
    Pair pair("pc");
    auto firmware = FakeFirmware::openPath(pair.printer, {});
    if (!firmware)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    ChildProcess printcore({"printcore", "-s", pair.host, folder().path("part.gcode")},
                           folder().path("pc.log"));
    if (printcore.wait(600000) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool serial_tools_present(benchmark::State& state) {
    // The shell's own lookup returns 0 for a tool it finds; the first one missing is named in the
    // skip message.
    for (const char* tool : {"socat", "printcore"})
        if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0) {
            state.SkipWithError((std::string(tool) + " is not installed").c_str());
            return false;
        }
    return true;
}

void BM_SerialPrintVsPrintcore(benchmark::State& state) {
    if (!serial_tools_present(state))
        return;
    // Static, so printcore prints only once per process, before the timed loop, even if the
    // benchmark function is entered again.
    static const double anchor = printcore_print();
    double ours = 0;
    for (auto _ : state)
        ours = our_print(0.0);
    // Catches the -1 of a failed print and also the initial 0, which would make the divisions
    // below meaningless.
    if (ours <= 0 || anchor <= 0) {
        state.SkipWithError("a print did not finish");
        return;
    }
    state.counters["lines_per_s"] = kLines / ours;
    state.counters["printcore_lines_per_s"] = kLines / anchor;
    // Seconds over seconds, so above 1 we are faster: 60 s against 40 s gives 1.5, and 40 s is 500
    // lines per second.
    state.counters["vs_printcore"] = anchor / ours;
}

void BM_SerialPrintOnePercentCorrupted(benchmark::State& state) {
    if (!serial_tools_present(state))
        return;
    // The clean print is the base and runs outside the timed loop, on the same file.
    const double clean = our_print(0.0);
    double noisy = 0;
    for (auto _ : state)
        noisy = our_print(0.01);
    if (clean <= 0 || noisy <= 0) {
        state.SkipWithError("a print did not finish");
        return;
    }
    state.counters["lines_per_s"] = kLines / noisy;
    // The reverse sense of vs_printcore: above 1 means that corruption costs time, so 44 s against
    // 40 s gives 1.1.
    state.counters["vs_clean"] = noisy / clean;
}

// A whole print is long enough to measure by itself, so one iteration is set instead of letting
// the library choose.
BENCHMARK(BM_SerialPrintVsPrintcore)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SerialPrintOnePercentCorrupted)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
