#pragma once

// A device on a scripted line with a settable clock; reply lines are handed
// to it directly (no reader thread), so every step is deterministic.

#include "ExtruderOutputModel.hpp"
#include "PrintJobOutputModel.hpp"
#include "PrinterOutputModel.hpp"
#include "USBPrinterOutputDevice.hpp"
#include "WirePressTestSupport.hpp"
#include "testing/ScratchDir.hpp"

#include <fstream>

namespace wirepress_testing {

struct DeviceRig {
    std::shared_ptr<ScriptedLineState> line = std::make_shared<ScriptedLineState>();
    int64_t clock = 1000;
    std::unique_ptr<USBPrinterOutputDevice> device;

    explicit DeviceRig(int baud = 115200, bool failOpen = false) {
        coreApp();
        line->failOpen = failOpen;
        wirepress::DeviceEnvironment env;
        env.lines = scriptedLines(line);
        env.clock = [this] { return clock; };
        env.machineName = [] { return QByteArray("Plyvex One"); };
        env.startReader = false;
        device = std::make_unique<USBPrinterOutputDevice>(env);
        device->assignPortName("/dev/ttyRIG0");
        device->selectBaudRate(baud);
        device->openConnection();
    }
    void reply(const char* text) { device->processLine(QByteArray(text)); }
    std::vector<std::string> sent() {
        auto lines = line->writtenLines();
        line->clearWritten();
        return lines;
    }
    PrinterOutputModel* printer() const { return device->printers().value(0); }
    // Starts a print of the given file text (written into scratch).
    void print(const testing_support::ScratchDir& scratch, const std::string& gcode,
               int printTime = 0) {
        const std::string path = scratch.path("part.gcode");
        std::ofstream(path, std::ios::binary) << gcode;
        device->startPrintFromFile(QByteArray::fromStdString(path), printTime);
    }
};

} // namespace wirepress_testing
