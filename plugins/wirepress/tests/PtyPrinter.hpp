#pragma once

// A printer on a pseudo-terminal: the fake firmware serves the master, the
// device opens the slave by name; a device wired to the system's lines; and
// the two together with the file the device prints.

#include "AutoDetectBaudJob.hpp"
#include "FakeFirmware.hpp"
#include "USBPrinterOutputDevice.hpp"
#include "WireLine.hpp"
#include "WirePressTestSupport.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace wirepress_testing {

struct PtyPrinter {
    int slave = -1;
    std::string name;
    std::unique_ptr<FakeFirmware> firmware;

    explicit PtyPrinter(const FakeFirmwareOptions& options) {
        int master = -1;
        char path[256] = {};
        termios raw{};
        ::cfmakeraw(&raw);
        raw.c_cflag |= CREAD | CLOCAL;
        // The slave stays open here too, so the line never hangs up while
        // the rate search and the device open and close it.
        if (::openpty(&master, &slave, path, &raw, nullptr) != 0)
            return;
        name = path;
        firmware = std::make_unique<FakeFirmware>(master, options);
    }
    ~PtyPrinter() {
        firmware.reset();
        if (slave >= 0)
            ::close(slave);
    }
};

// A device on the system's serial lines (the reader thread running), with
// rate searches of the given windows.
inline std::unique_ptr<USBPrinterOutputDevice>
systemDevice(const std::string& port, int baud,
             std::vector<std::chrono::milliseconds> windows = {std::chrono::milliseconds(200),
                                                               std::chrono::milliseconds(400)}) {
    coreApp();
    wirepress::DeviceEnvironment env;
    env.makeDetectJob = [windows](const QString& name) {
        return new AutoDetectBaudJob(name, wirepress::systemSerialLines(), windows);
    };
    auto device = std::make_unique<USBPrinterOutputDevice>(env);
    device->assignPortName(QByteArray::fromStdString(port));
    device->selectBaudRate(baud);
    device->openConnection();
    return device;
}

// What the firmware must take from a print of the file: the prefix, then
// each line that is not a comment line, in its wire command form.
inline std::vector<std::string> expectedCommands(const std::string& gcode) {
    std::vector<std::string> commands = {"M110", "M79 S1", "M72 filename", "M24"};
    std::istringstream in(gcode);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == ';')
            continue;
        std::string command =
            wirepress::commandOfLine(QByteArray::fromStdString(line)).toStdString();
        size_t start = command.find_first_not_of(" \t");
        commands.push_back(start == std::string::npos ? command : command.substr(start));
    }
    return commands;
}

// Empty when equal, else the first differing position and its two sides.
inline std::string firstDifference(const std::vector<std::string>& got,
                                   const std::vector<std::string>& want) {
    const size_t n = std::min(got.size(), want.size());
    for (size_t i = 0; i < n; ++i)
        if (got[i] != want[i])
            return "command " + std::to_string(i) + ": got '" + got[i] + "', want '" + want[i] +
                   "'" + (i > 0 ? " (after '" + want[i - 1] + "')" : "");
    if (got.size() != want.size())
        return "got " + std::to_string(got.size()) + " commands, want " +
               std::to_string(want.size());
    return {};
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The fake firmware on a pseudo-terminal, a device of the system's lines on
// it, and the file that device prints.
struct PtyPrintRig {
    testing_support::ScratchDir scratch;
    std::unique_ptr<PtyPrinter> printer;
    std::unique_ptr<USBPrinterOutputDevice> device;
    std::string gcode; // the text of the last print started

    // A new printer at `options` (any device on the old one goes first).
    ::testing::AssertionResult openPrinter(const FakeFirmwareOptions& options) {
        device.reset();
        printer = std::make_unique<PtyPrinter>(options);
        if (!printer->firmware)
            return ::testing::AssertionFailure() << "no pseudo-terminal";
        return ::testing::AssertionSuccess();
    }
    // A new printer and a device opened on it at the firmware's own rate.
    ::testing::AssertionResult connect(const FakeFirmwareOptions& options) {
        if (auto opened = openPrinter(options); !opened)
            return opened;
        device = systemDevice(printer->name, options.rate);
        if (!device->isConnected())
            return ::testing::AssertionFailure() << "not connected to " << printer->name;
        return ::testing::AssertionSuccess();
    }
    std::string gcodePath() const { return scratch.path("part.gcode"); }
    // Writes `text` as the file and starts printing it over `printSeconds`.
    void print(const std::string& text, int printSeconds) {
        gcode = text;
        writeFile(gcodePath(), gcode);
        device->startPrintFromFile(QByteArray::fromStdString(gcodePath()), printSeconds);
    }
    size_t accepted() const { return printer->firmware->accepted().size(); }
    // Runs the event loop until the firmware took more than `lines` lines.
    bool acceptedBeyond(size_t lines, int timeoutMs) const {
        return processEventsUntil([&] { return accepted() > lines; }, timeoutMs);
    }
    // Empty when the firmware took each command of the file once, in order;
    // else the first difference. The firmware gets up to 2 s to take the
    // last lines.
    std::string deliveryDifference() const {
        const auto expected = expectedCommands(gcode);
        processEventsUntil([&] { return accepted() >= expected.size(); }, 2000);
        return firstDifference(printer->firmware->accepted(), expected);
    }
};

} // namespace wirepress_testing
