// Prints over a pseudo-terminal to the fake firmware: every line taken once
// and in order, resends after corrupted lines, hold, continue and abort,
// flow control, a busy user interface, a pulled cable and the rate search.

#include "ExtruderOutputModel.hpp"
#include "PrintJobOutputModel.hpp"
#include "PrinterOutputModel.hpp"
#include "PtyPrinter.hpp"
#include "serialport/CSerialPort.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <algorithm>
#include <thread>

namespace {

using namespace std::chrono_literals;
using wirepress_testing::FakeFirmwareOptions;
using wirepress_testing::processEventsUntil;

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

FakeFirmwareOptions pty_print_firmware(int rate = 115200) {
    FakeFirmwareOptions options;
    options.rate = rate;
    return options;
}

class PtyPrint : public ::testing::Test {
protected:
    wirepress_testing::PtyPrintRig rig;
};

TEST_F(PtyPrint, CorruptedLinesAreSentAgainUntilAllArrive) {
    struct Case {
        double share;
        uint64_t seed;
    };
    for (const Case c : {Case{0.0, 1}, Case{0.01, 7}, Case{0.05, 11}}) {
        FakeFirmwareOptions options = pty_print_firmware();
        options.corruptShare = c.share;
        options.seed = c.seed;
        ASSERT_TRUE(rig.connect(options));
        rig.print(pty_print_gcode(2000), 60);
        auto& device = *rig.device;
        ASSERT_TRUE(device.isPrinting());
        ASSERT_TRUE(processEventsUntil([&] { return !device.isPrinting(); }, 60000))
            << "share " << c.share << ": stalled at line " << device.currentLineIndex();
        const auto& firmware = *rig.printer->firmware;
        EXPECT_EQ(rig.deliveryDifference(), "")
            << "share " << c.share << " corrupted " << firmware.corruptedLines() << " resends "
            << firmware.resendRequests() << " index " << device.currentLineIndex() << " of "
            << device.lineCount() << " last "
            << (firmware.accepted().empty() ? "" : firmware.accepted().back());
        if (c.share > 0) {
            EXPECT_GT(firmware.corruptedLines(), 0);
            EXPECT_GT(firmware.resendRequests(), 0);
        }
    }
}

TEST_F(PtyPrint, HoldContinueAndAbortOnTheWire) {
    ASSERT_TRUE(rig.connect(pty_print_firmware()));
    rig.print(pty_print_gcode(200000), 600);
    ASSERT_TRUE(rig.acceptedBeyond(50, 20000));
    auto& device = *rig.device;

    device.holdPrint();
    // Lines already on the way still arrive; then nothing more.
    processEventsUntil([] { return false; }, 300);
    const size_t held = rig.accepted();
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(rig.accepted(), held);

    device.continuePrint();
    ASSERT_TRUE(rig.acceptedBeyond(held + 50, 20000))
        << "index " << device.currentLineIndex() << " paused " << device.isPaused() << " ready "
        << device.isReady() << " queued " << device.queuedCommands().size() << " accepted "
        << rig.accepted() << " held at " << held;

    device.abortPrint();
    EXPECT_FALSE(device.isPrinting());
    for (const char* line : {"M140 S0", "M104 S0", "M107", "G28 X Y", "M84", "M79 S5"})
        EXPECT_TRUE(processEventsUntil([&] { return rig.printer->firmware->hasLine(line); }, 5000))
            << line;
    const size_t aborted = rig.accepted();
    processEventsUntil([] { return false; }, 300);
    EXPECT_LE(rig.accepted(), aborted + 4) << "only lines on the way";
    EXPECT_EQ(device.printers().first()->activePrintJob(), nullptr);
}

// A firmware that takes time over each line, so the sender keeps lines
// waiting, and that empties its input when it asks for a resend: the lines
// that wait never outgrow its receive buffer, the window fills again after
// each resend and after a hold, and the print ends with the last answer.
TEST_F(PtyPrint, FlowControlHoldsThroughResendsAndAHold) {
    FakeFirmwareOptions options = pty_print_firmware();
    options.corruptShare = 0.02;
    options.seed = 7;
    options.flushOnResend = true;
    options.lineTime = 300us;
    ASSERT_TRUE(rig.connect(options));
    // A short print time: a progress report every few lines.
    rig.print(pty_print_gcode(1500), 3);
    ASSERT_TRUE(rig.acceptedBeyond(600, 30000));
    auto& device = *rig.device;
    device.holdPrint();
    processEventsUntil([] { return false; }, 200);
    const size_t held = rig.accepted();
    device.continuePrint();

    const size_t expected = wirepress_testing::expectedCommands(rig.gcode).size();
    ASSERT_TRUE(processEventsUntil([&] { return rig.accepted() >= expected; }, 60000))
        << "stalled at line " << device.currentLineIndex();
    const auto lastLine = std::chrono::steady_clock::now();
    ASSERT_TRUE(processEventsUntil([&] { return !device.isPrinting(); }, 20000));
    EXPECT_LT(std::chrono::steady_clock::now() - lastLine, 2s)
        << "the print ends with the last line's answer, not seconds later";
    EXPECT_EQ(rig.deliveryDifference(), "");
    const auto& firmware = *rig.printer->firmware;
    EXPECT_GT(firmware.resendRequests(), 5);

    EXPECT_LE(firmware.maxWaitingLines(), 4u);
    EXPECT_LE(firmware.maxWaitingBytes(), 127u);
    // The lines taken after the hold (and after the last resend, which came
    // before the last 100) still found the window full behind them.
    const auto waiting = firmware.waitingAtAccepted();
    ASSERT_GT(waiting.size(), held + 200);
    const size_t tail = *std::max_element(waiting.end() - 100, waiting.end() - 4);
    EXPECT_GE(tail, 3u) << "the window shrank to " << tail << " line(s)";
}

// The reader thread sends: a user interface that does not answer for two
// seconds does not hold the printer up.
TEST_F(PtyPrint, LinesKeepFlowingWhileTheUserInterfaceIsBusy) {
    ASSERT_TRUE(rig.connect(pty_print_firmware()));
    rig.print(pty_print_gcode(100000), 600);
    ASSERT_TRUE(rig.acceptedBeyond(20, 10000));
    const size_t before = rig.accepted();
    std::this_thread::sleep_for(2s); // no events handled meanwhile
    const size_t during = rig.accepted() - before;
    EXPECT_GT(during, 200u);
    // The models catch up once the user interface runs again.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            auto* job = rig.device->printers().first()->activePrintJob();
            return job != nullptr && job->state() == "printing";
        },
        5000));
    rig.device->abortPrint();
}

TEST_F(PtyPrint, IdleTemperaturesArePolledOnceThePortIsOpen) {
    ASSERT_TRUE(rig.connect(pty_print_firmware()));
    auto* printerModel = rig.device->printers().first();
    EXPECT_TRUE(processEventsUntil(
        [&] { return printerModel->extruders().first()->hotendTemperature() == 21.3f; }, 3000));
    EXPECT_FLOAT_EQ(printerModel->bedTemperature(), 20.1f);
    EXPECT_FALSE(rig.device->isPrinting());
}

// Closing the firmware's end is what a pulled cable does to the port.
TEST_F(PtyPrint, APulledCableFailsThePrintAndDisconnects) {
    ASSERT_TRUE(rig.connect(pty_print_firmware()));
    auto& device = *rig.device;
    int disconnected = 0;
    QObject::connect(&device, &PrinterOutputDevice::connectionStateChanged,
                     [&](const QString& state) { disconnected += state == "disconnected"; });
    rig.print(pty_print_gcode(100000), 600);
    ASSERT_TRUE(rig.acceptedBeyond(50, 10000));

    rig.printer->firmware.reset();
    ASSERT_TRUE(processEventsUntil([&] { return disconnected > 0; }, 5000));
    EXPECT_FALSE(device.isConnected());
    EXPECT_FALSE(device.property("connected").toBool());
    EXPECT_FALSE(device.isPrinting());
    EXPECT_TRUE(device.errorText().contains(QString::fromStdString(rig.printer->name)))
        << device.errorText().toStdString();
    auto* job = device.printers().first()->activePrintJob();
    ASSERT_NE(job, nullptr) << "the failed print stays shown";
    EXPECT_EQ(job->state(), "failed");
    // A new print is refused instead of showing "printing" and sending nothing.
    device.startPrintFromFile(QByteArray::fromStdString(rig.gcodePath()), 600);
    EXPECT_FALSE(device.isPrinting());
}

TEST_F(PtyPrint, RateSearchFinds250000WithShortWindows) {
    ASSERT_TRUE(rig.openPrinter(pty_print_firmware(250000)));
    rig.device = wirepress_testing::systemDevice(rig.printer->name, 0, {150ms, 300ms});
    auto& device = *rig.device;
    EXPECT_FALSE(device.isConnected());
    EXPECT_TRUE(device.isDetecting());
    EXPECT_EQ(device.activePrinter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return device.isConnected(); }, 10000));
    EXPECT_EQ(device.baudRate(), 250000);
    EXPECT_EQ(serialport::terminalRate(rig.printer->slave), 250000);
    // The finished search deletes itself.
    EXPECT_TRUE(processEventsUntil([&] { return !device.isDetecting(); }, 5000));
    // And the connected device prints.
    rig.print(pty_print_gcode(50), 10);
    ASSERT_TRUE(processEventsUntil([&] { return !device.isPrinting(); }, 20000));
    EXPECT_EQ(rig.deliveryDifference(), "");
}

TEST_F(PtyPrint, RateSearchWithoutAnswerReportsNothing) {
    // A rate outside the list: never answered.
    ASSERT_TRUE(rig.openPrinter(pty_print_firmware(1234)));
    AutoDetectBaudJob job(QString::fromStdString(rig.printer->name), wirepress::systemSerialLines(),
                          {5ms, 10ms});
    std::vector<int> found;
    QObject::connect(&job, &AutoDetectBaudJob::sigDetectBaud,
                     [&](int baud) { found.push_back(baud); });
    job.start();
    ASSERT_TRUE(job.wait(10000));
    EXPECT_TRUE(found.empty());
}

TEST_F(PtyPrint, DeviceDestroyedMidPrintStopsItsThreads) {
    ASSERT_TRUE(rig.connect(pty_print_firmware()));
    rig.print(pty_print_gcode(100000), 600);
    rig.acceptedBeyond(20, 10000);
    rig.device.reset();
    // A device searching its rate is destroyed too: the search stops.
    auto searching = wirepress_testing::systemDevice(rig.printer->name, 0, {3s, 15s});
    EXPECT_TRUE(searching->isDetecting());
    searching.reset();
    SUCCEED();
}

} // namespace
