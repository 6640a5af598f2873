#pragma once

// One printer on one serial port: the link (rate search, the reader thread,
// the two send paths with their ready flag and command queue, the printer's
// replies) and the print streamed over it line by line, with progress
// lines, hold, continue and abort.
//
// Threads: the device, its models and its print state belong to the thread
// that owns the device (the user interface's). The reader thread only
// assembles reply lines and hands each one to that thread, and polls the
// printer when it falls silent during a print; the port's writes are whole
// lines from either thread.

#include "PrinterOutputDevice.hpp"
#include "SerialLine.hpp"

#include <QByteArray>
#include <QList>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AutoDetectBaudJob;

namespace wirepress {

// What a device takes from its surroundings; tests script each of them.
struct DeviceEnvironment {
    SerialLineFactory lines = systemSerialLines();
    // Wall-clock seconds.
    std::function<int64_t()> clock;
    // Creates the rate search for a port (the standard windows by default).
    std::function<AutoDetectBaudJob*(const QString& portName)> makeDetectJob;
    // The host's current machine name, given to the printer model.
    std::function<QByteArray()> machineName;
    // Off in unit tests that hand reply lines over themselves.
    bool startReader = true;
};

} // namespace wirepress

class USBPrinterOutputDevice : public PrinterOutputDevice {
    Q_OBJECT
public:
    explicit USBPrinterOutputDevice(wirepress::DeviceEnvironment environment = {});
    // Stops the rate search and the reader thread, then closes the port.
    ~USBPrinterOutputDevice() override;

    // Connects at the known rate, or starts a rate search when there is none.
    void openConnection();
    // Takes the rate only when it is one the device accepts.
    void selectBaudRate(int baud);
    void assignPortName(const QByteArray& portName);
    // Renames the printer model, once there is one.
    void applyMachineName(const QByteArray& name);

    // Writes one line at once (adding "\n"); while printing the device is
    // then no longer ready until the next acknowledgement.
    void writeLine(const QByteArray& line);
    // Writes at once when ready, else queues for the next acknowledgement.
    void submitCommand(const QByteArray& command) override;

    // Starts printing a G-code file unless a print runs or the printer is
    // not connected; printTime is the expected duration in seconds.
    void startPrintFromFile(const QByteArray& path, int32_t printTime);
    // Sends the next numbered line, or a progress report, or ends the print.
    void pushNextLine();
    void holdPrint() override;
    void continuePrint() override;
    void abortPrint() override;

    // One complete reply line of the printer ("\n" included), handled on the
    // device's thread: temperatures, acknowledgements, busy, abort, resend.
    void processLine(const QByteArray& line);

    int baudRate() const { return m_baudRate; }
    bool isConnected() const { return m_connected.load(); }
    bool isDetecting() const { return !m_detectJob.isNull(); }
    bool isPrinting() const { return m_printing.load(); }
    bool isPaused() const { return m_paused; }
    bool isBusy() const { return m_busy; }
    int32_t currentLineIndex() const { return m_currentLine; }
    int32_t lineCount() const { return int32_t(m_lines.size()); }
    bool isReady() const;
    QList<QByteArray> queuedCommands() const;

public slots:
    void autoDetectFinished(int baud);

private:
    void readLoop();
    void stopReader();
    int64_t now() const { return m_env.clock(); }
    void applyTemperatures(const QByteArray& line);
    void applyResend(const QByteArray& line);

    wirepress::DeviceEnvironment m_env;
    QByteArray m_portName;
    int m_baudRate = 0;
    std::unique_ptr<wirepress::SerialLine> m_port;
    std::atomic<bool> m_connected{false};
    QPointer<AutoDetectBaudJob> m_detectJob;
    std::thread m_reader;
    std::atomic<bool> m_stopReader{false};

    // Reply handling (device's thread).
    int32_t m_temperatureInterval = 3;
    int64_t m_lastTemperatureRequest = 0;
    int32_t m_blankLines = 0;
    bool m_busy = false;

    // Guards the ready flag and the command queue.
    mutable std::mutex m_sendMutex;
    bool m_ready = true;
    std::deque<QByteArray> m_commandQueue;

    // Print state (device's thread; the reader reads the printing flag).
    std::vector<QByteArray> m_lines;
    int32_t m_currentLine = 0;
    int32_t m_progressMark = 0;
    int64_t m_printStart = 0;
    int32_t m_printTime = 0;
    std::atomic<bool> m_printing{false};
    bool m_paused = false;
    // Acknowledgements of progress lines still to come that release no line.
    int m_progressAcks = 0;
    // Acknowledgements since the list ran out (the print ends at the fourth).
    int m_drainCalls = 0;
    QByteArray m_fileName;
};
