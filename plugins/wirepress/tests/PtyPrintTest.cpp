// Prints over a pseudo-terminal to the fake firmware: every line taken once
// and in order, resends after corrupted lines, hold, continue and abort,
// flow control, a busy user interface, a pulled cable and the rate search.

#include "ExtruderOutputModel.hpp"
#include "PrintJobOutputModel.hpp"
#include "PrinterOutputModel.hpp"
#include "PtyPrinter.hpp"
#include "serialport/CSerialPort.h"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <QVariant>

#include <algorithm>
#include <thread>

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

// A firmware that takes time over each line, so the sender keeps lines
// waiting, and that empties its input when it asks for a resend: the lines
// that wait never outgrow its receive buffer, the window fills again after
// each resend and after a hold, and the print ends with the last answer.
TEST(PtyPrint, FlowControlHoldsThroughResendsAndAHold) {
    FakeFirmwareOptions options;
    options.rate = 115200;
    options.corruptShare = 0.02;
    options.seed = 7;
    options.flushOnResend = true;
    options.lineTime = 300us;
    PtyPrinter printer(options);
    ASSERT_TRUE(printer.firmware);
    auto device = wirepress_testing::systemDevice(printer.name, 115200);
    ASSERT_TRUE(device->isConnected());
    testing_support::ScratchDir scratch;
    const std::string gcode = pty_print_gcode(1500);
    wirepress_testing::writeFile(scratch.path("part.gcode"), gcode);
    // A short print time: a progress report every few lines.
    device->startPrintFromFile(QByteArray::fromStdString(scratch.path("part.gcode")), 3);
    ASSERT_TRUE(
        processEventsUntil([&] { return printer.firmware->accepted().size() > 600; }, 30000));
    device->holdPrint();
    processEventsUntil([] { return false; }, 200);
    const size_t held = printer.firmware->accepted().size();
    device->continuePrint();

    const auto expected = wirepress_testing::expectedCommands(gcode);
    ASSERT_TRUE(processEventsUntil(
        [&] { return printer.firmware->accepted().size() >= expected.size(); }, 60000))
        << "stalled at line " << device->currentLineIndex();
    const auto lastLine = std::chrono::steady_clock::now();
    ASSERT_TRUE(processEventsUntil([&] { return !device->isPrinting(); }, 20000));
    EXPECT_LT(std::chrono::steady_clock::now() - lastLine, 2s)
        << "the print ends with the last line's answer, not seconds later";
    EXPECT_EQ(wirepress_testing::firstDifference(printer.firmware->accepted(), expected), "");
    EXPECT_GT(printer.firmware->resendRequests(), 5);

    EXPECT_LE(printer.firmware->maxWaitingLines(), 4u);
    EXPECT_LE(printer.firmware->maxWaitingBytes(), 127u);
    // The lines taken after the hold (and after the last resend, which came
    // before the last 100) still found the window full behind them.
    const auto waiting = printer.firmware->waitingAtAccepted();
    ASSERT_GT(waiting.size(), held + 200);
    const size_t tail = *std::max_element(waiting.end() - 100, waiting.end() - 4);
    EXPECT_GE(tail, 3u) << "the window shrank to " << tail << " line(s)";
}

// The reader thread sends: a user interface that does not answer for two
// seconds does not hold the printer up.
TEST(PtyPrint, LinesKeepFlowingWhileTheUserInterfaceIsBusy) {
    FakeFirmwareOptions options;
    options.rate = 115200;
    PtyPrinter printer(options);
    ASSERT_TRUE(printer.firmware);
    auto device = wirepress_testing::systemDevice(printer.name, 115200);
    ASSERT_TRUE(device->isConnected());
    testing_support::ScratchDir scratch;
    wirepress_testing::writeFile(scratch.path("part.gcode"), pty_print_gcode(100000));
    device->startPrintFromFile(QByteArray::fromStdString(scratch.path("part.gcode")), 600);
    ASSERT_TRUE(
        processEventsUntil([&] { return printer.firmware->accepted().size() > 20; }, 10000));
    const size_t before = printer.firmware->accepted().size();
    std::this_thread::sleep_for(2s); // no events handled meanwhile
    const size_t during = printer.firmware->accepted().size() - before;
    EXPECT_GT(during, 200u);
    // The models catch up once the user interface runs again.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            auto* job = device->printers().first()->activePrintJob();
            return job != nullptr && job->state() == "printing";
        },
        5000));
    device->abortPrint();
}

TEST(PtyPrint, IdleTemperaturesArePolledOnceThePortIsOpen) {
    FakeFirmwareOptions options;
    options.rate = 115200;
    PtyPrinter printer(options);
    ASSERT_TRUE(printer.firmware);
    auto device = wirepress_testing::systemDevice(printer.name, 115200);
    ASSERT_TRUE(device->isConnected());
    auto* printerModel = device->printers().first();
    EXPECT_TRUE(processEventsUntil(
        [&] { return printerModel->extruders().first()->hotendTemperature() == 21.3f; }, 3000));
    EXPECT_FLOAT_EQ(printerModel->bedTemperature(), 20.1f);
    EXPECT_FALSE(device->isPrinting());
}

// Closing the firmware's end is what a pulled cable does to the port.
TEST(PtyPrint, APulledCableFailsThePrintAndDisconnects) {
    FakeFirmwareOptions options;
    options.rate = 115200;
    PtyPrinter printer(options);
    ASSERT_TRUE(printer.firmware);
    auto device = wirepress_testing::systemDevice(printer.name, 115200);
    ASSERT_TRUE(device->isConnected());
    int disconnected = 0;
    QObject::connect(device.get(), &PrinterOutputDevice::connectionStateChanged,
                     [&](const QString& state) { disconnected += state == "disconnected"; });
    testing_support::ScratchDir scratch;
    wirepress_testing::writeFile(scratch.path("part.gcode"), pty_print_gcode(100000));
    device->startPrintFromFile(QByteArray::fromStdString(scratch.path("part.gcode")), 600);
    ASSERT_TRUE(
        processEventsUntil([&] { return printer.firmware->accepted().size() > 50; }, 10000));

    printer.firmware.reset();
    ASSERT_TRUE(processEventsUntil([&] { return disconnected > 0; }, 5000));
    EXPECT_FALSE(device->isConnected());
    EXPECT_FALSE(device->property("connected").toBool());
    EXPECT_FALSE(device->isPrinting());
    EXPECT_TRUE(device->errorText().contains(QString::fromStdString(printer.name)))
        << device->errorText().toStdString();
    auto* job = device->printers().first()->activePrintJob();
    ASSERT_NE(job, nullptr) << "the failed print stays shown";
    EXPECT_EQ(job->state(), "failed");
    // A new print is refused instead of showing "printing" and sending nothing.
    device->startPrintFromFile(QByteArray::fromStdString(scratch.path("part.gcode")), 600);
    EXPECT_FALSE(device->isPrinting());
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
