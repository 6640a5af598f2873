// Prints over a pseudo-terminal to the fake firmware: every line taken once
// and in order, resends after corrupted lines, hold, continue and abort,
// and the rate search.

#include "PrinterOutputModel.hpp"
#include "PtyPrinter.hpp"
#include "serialport/CSerialPort.h"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using wirepress_testing::FakeFirmwareOptions;
using wirepress_testing::processEventsUntil;
using wirepress_testing::PtyPrinter;

std::string pty_print_gcode(int lines) {
    std::string gcode = "; made for the test\nG28\nM104 S200\n";
    for (int i = 0; i < lines; ++i) {
        gcode += "G1 X" + std::to_string(10 + i % 90) + "." + std::to_string(i % 10) + " Y" +
                 std::to_string(20 + (i * 7) % 80) + " E" + std::to_string(i) + ".0125";
        gcode += (i % 13 == 0) ? " ; perimeter\n" : "\n";
        if (i % 200 == 0)
            gcode += ";LAYER:" + std::to_string(i / 200) + "\n\n";
    }
    return gcode;
}

TEST(PtyPrint, CorruptedLinesAreSentAgainUntilAllArrive) {
    struct Case {
        double share;
        uint64_t seed;
    };
    for (const Case c : {Case{0.0, 1}, Case{0.01, 7}, Case{0.05, 11}}) {
        FakeFirmwareOptions options;
        options.rate = 115200;
        options.corruptShare = c.share;
        options.seed = c.seed;
        PtyPrinter printer(options);
        ASSERT_TRUE(printer.firmware);
        auto device = wirepress_testing::systemDevice(printer.name, 115200);
        ASSERT_TRUE(device->isConnected());
        testing_support::ScratchDir scratch;
        const std::string gcode = pty_print_gcode(2000);
        wirepress_testing::writeFile(scratch.path("part.gcode"), gcode);
        device->startPrintFromFile(QByteArray::fromStdString(scratch.path("part.gcode")), 60);
        ASSERT_TRUE(device->isPrinting());
        ASSERT_TRUE(processEventsUntil([&] { return !device->isPrinting(); }, 60000))
            << "share " << c.share << ": stalled at line " << device->currentLineIndex();
        const auto expected = wirepress_testing::expectedCommands(gcode);
        processEventsUntil([&] { return printer.firmware->accepted().size() >= expected.size(); },
                           2000);
        EXPECT_EQ(wirepress_testing::firstDifference(printer.firmware->accepted(), expected), "")
            << "share " << c.share << " corrupted " << printer.firmware->corruptedLines()
            << " resends " << printer.firmware->resendRequests() << " index "
            << device->currentLineIndex() << " of " << device->lineCount() << " last "
            << (printer.firmware->accepted().empty() ? "" : printer.firmware->accepted().back());
        if (c.share > 0) {
            EXPECT_GT(printer.firmware->corruptedLines(), 0);
            EXPECT_GT(printer.firmware->resendRequests(), 0);
        }
    }
}

TEST(PtyPrint, HoldContinueAndAbortOnTheWire) {
    FakeFirmwareOptions options;
    options.rate = 115200;
    PtyPrinter printer(options);
    ASSERT_TRUE(printer.firmware);
    auto device = wirepress_testing::systemDevice(printer.name, 115200);
    ASSERT_TRUE(device->isConnected());
    testing_support::ScratchDir scratch;
    wirepress_testing::writeFile(scratch.path("part.gcode"), pty_print_gcode(200000));
    device->startPrintFromFile(QByteArray::fromStdString(scratch.path("part.gcode")), 600);
    ASSERT_TRUE(
        processEventsUntil([&] { return printer.firmware->accepted().size() > 50; }, 20000));

    device->holdPrint();
    // Lines already on the way still arrive; then nothing more.
    processEventsUntil([] { return false; }, 300);
    const size_t held = printer.firmware->accepted().size();
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(printer.firmware->accepted().size(), held);

    device->continuePrint();
    ASSERT_TRUE(
        processEventsUntil([&] { return printer.firmware->accepted().size() > held + 50; }, 20000))
        << "index " << device->currentLineIndex() << " paused " << device->isPaused() << " ready "
        << device->isReady() << " queued " << device->queuedCommands().size() << " accepted "
        << printer.firmware->accepted().size() << " held at " << held;

    device->abortPrint();
    EXPECT_FALSE(device->isPrinting());
    for (const char* line : {"M140 S0", "M104 S0", "M107", "G28 X Y", "M84", "M79 S5"})
        EXPECT_TRUE(processEventsUntil([&] { return printer.firmware->hasLine(line); }, 5000))
            << line;
    const size_t aborted = printer.firmware->accepted().size();
    processEventsUntil([] { return false; }, 300);
    EXPECT_LE(printer.firmware->accepted().size(), aborted + 4) << "only lines on the way";
    EXPECT_EQ(device->printers().first()->activePrintJob(), nullptr);
}

TEST(PtyPrint, RateSearchFinds250000WithShortWindows) {
    FakeFirmwareOptions options;
    options.rate = 250000;
    PtyPrinter printer(options);
    ASSERT_TRUE(printer.firmware);
    auto device = wirepress_testing::systemDevice(printer.name, 0, {150ms, 300ms});
    EXPECT_FALSE(device->isConnected());
    EXPECT_TRUE(device->isDetecting());
    EXPECT_EQ(device->activePrinter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return device->isConnected(); }, 10000));
    EXPECT_EQ(device->baudRate(), 250000);
    EXPECT_EQ(serialport::terminalRate(printer.slave), 250000);
    // The finished search deletes itself.
    EXPECT_TRUE(processEventsUntil([&] { return !device->isDetecting(); }, 5000));
    // And the connected device prints.
    testing_support::ScratchDir scratch;
    const std::string gcode = pty_print_gcode(50);
    wirepress_testing::writeFile(scratch.path("part.gcode"), gcode);
    device->startPrintFromFile(QByteArray::fromStdString(scratch.path("part.gcode")), 10);
    ASSERT_TRUE(processEventsUntil([&] { return !device->isPrinting(); }, 20000));
    // The print ends when its last line is sent; the firmware may still be reading it.
    const auto expected = wirepress_testing::expectedCommands(gcode);
    processEventsUntil([&] { return printer.firmware->accepted().size() >= expected.size(); },
                       2000);
    EXPECT_EQ(wirepress_testing::firstDifference(printer.firmware->accepted(), expected), "");
}

TEST(PtyPrint, RateSearchWithoutAnswerReportsNothing) {
    FakeFirmwareOptions options;
    options.rate = 1234; // a rate outside the list: never answered
    PtyPrinter printer(options);
    ASSERT_TRUE(printer.firmware);
    AutoDetectBaudJob job(QString::fromStdString(printer.name), wirepress::systemSerialLines(),
                          {5ms, 10ms});
    std::vector<int> found;
    QObject::connect(&job, &AutoDetectBaudJob::sigDetectBaud,
                     [&](int baud) { found.push_back(baud); });
    job.start();
    ASSERT_TRUE(job.wait(10000));
    EXPECT_TRUE(found.empty());
}

TEST(PtyPrint, DeviceDestroyedMidPrintStopsItsThreads) {
    FakeFirmwareOptions options;
    options.rate = 115200;
    PtyPrinter printer(options);
    ASSERT_TRUE(printer.firmware);
    testing_support::ScratchDir scratch;
    wirepress_testing::writeFile(scratch.path("part.gcode"), pty_print_gcode(100000));
    {
        auto device = wirepress_testing::systemDevice(printer.name, 115200);
        device->startPrintFromFile(QByteArray::fromStdString(scratch.path("part.gcode")), 600);
        processEventsUntil([&] { return printer.firmware->accepted().size() > 20; }, 10000);
    }
    // A device searching its rate is destroyed too: the search stops.
    auto searching = wirepress_testing::systemDevice(printer.name, 0, {3s, 15s});
    EXPECT_TRUE(searching->isDetecting());
    searching.reset();
    SUCCEED();
}

} // namespace
