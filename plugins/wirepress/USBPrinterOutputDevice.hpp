#pragma once

// One printer on one serial port: the link (rate search, the reader thread,
// the send path with its window of unacknowledged lines and its command
// queue, the printer's replies) and the print streamed over it line by line,
// with progress lines, hold, continue and abort.
//
// Threads: the device and its models belong to the thread that owns the
// device (the user interface's). The reader thread handles every reply and
// sends the lines they release, so a busy user interface never holds the
// printer up; the owner's calls (print, hold, continue, abort, commands)
// take the same lock. The models only show state: what the link learns is
// handed to the owner's thread, which updates the models there.

#include "PrinterOutputDevice.hpp"
#include "SerialLine.hpp"

#include <QByteArray>
#include <QList>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AutoDetectBaudJob;
class PrintJobOutputModel;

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
    Q_PROPERTY(bool connected READ isConnected NOTIFY connectedChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
public:
    // Lines the printer may hold unacknowledged, and their bytes: a
    // firmware's receive buffer is 128 bytes, which must never overflow.
    static constexpr int kLinesInFlight = 4;
    static constexpr int kBytesInFlight = 127;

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

    // Queues the command; it goes out as soon as the printer has room,
    // ahead of the print's next line.
    void submitCommand(const QByteArray& command) override;

    // Starts printing a G-code file unless a print runs or the printer is
    // not connected; printTime is the expected duration in seconds.
    void startPrintFromFile(const QByteArray& path, int32_t printTime);
    void holdPrint() override;
    // Lifts a hold and fills the window with the next lines at once.
    void continuePrint() override;
    void abortPrint() override;

    // One complete reply line of the printer ("\n" included), handled on the
    // calling thread: temperatures, acknowledgements, busy, abort, resend.
    void processLine(const QByteArray& line);

    int baudRate() const { return m_baudRate; }
    // False before the port is open and once the link is lost.
    bool isConnected() const { return m_connected.load(); }
    bool isDetecting() const { return !m_detectJob.isNull(); }
    bool isPrinting() const { return m_printing.load(); }
    bool isPaused() const;
    bool isBusy() const;
    int32_t currentLineIndex() const;
    int32_t lineCount() const;
    // Whether another line fits in the window now.
    bool isReady() const;
    int linesInFlight() const;
    QList<QByteArray> queuedCommands() const;
    // Why the link was lost; empty while it holds.
    QString errorText() const;

public slots:
    void autoDetectFinished(int baud);

signals:
    // With connectionStateChanged("connected" or "disconnected").
    void connectedChanged();
    void errorTextChanged();

private:
    // What the models show, kept by the link under the lock and applied to
    // the models on the owner's thread.
    struct ShownState {
        std::vector<float> hotends, hotendTargets;
        float bed = 0, bedTarget = 0;
        // The print whose job model is the printer's active job; 0 none.
        uint64_t job = 0;
        QByteArray jobName, jobState;
        int32_t elapsed = 0, total = 0;
        bool connected = false;
        QString error;
        bool operator==(const ShownState&) const = default;
    };
    struct InFlight {
        int bytes;
        bool numbered;
    };
    using Clock = std::chrono::steady_clock;

    void readLoop();
    void stopReader();
    int64_t now() const { return m_env.clock(); }

    // With m_mutex held.
    void processLineLocked(const QByteArray& line);
    void tickLocked();
    void pumpLocked();
    bool roomForLocked(int bytes) const;
    bool sendLocked(const QByteArray& line, bool numbered);
    bool sendNextPrintLineLocked();
    void finishPrintIfDoneLocked();
    void acknowledgeLocked();
    void dropOldestInFlightLocked();
    void clearInFlightLocked();
    void abortLocked();
    void loseLinkLocked(const QString& reason);
    void applyTemperaturesLocked(const QByteArray& line);
    void applyResendLocked(const QByteArray& line);

    // Without m_mutex held: brings the models up to the shown state, at once
    // on the owner's thread, else through one queued call.
    void publish();
    void syncModels();

    wirepress::DeviceEnvironment m_env;
    QByteArray m_portName;
    int m_baudRate = 0;
    std::unique_ptr<wirepress::SerialLine> m_port;
    std::atomic<bool> m_connected{false};
    QPointer<AutoDetectBaudJob> m_detectJob;
    std::thread m_reader;
    std::atomic<bool> m_stopReader{false};

    // Guards everything below but the owner's copies at the end.
    mutable std::mutex m_mutex;

    // Replies.
    int32_t m_temperatureInterval = 3;
    int64_t m_lastTemperatureRequest = 0;
    int32_t m_blankLines = 0;
    bool m_busy = false;
    Clock::time_point m_lastHeard;

    // Sending: lines written and not yet acknowledged, oldest first, and
    // what waits for room.
    std::deque<InFlight> m_inFlight;
    int m_inFlightBytes = 0;
    int m_numberedInFlight = 0;
    std::deque<QByteArray> m_commandQueue;
    std::deque<QByteArray> m_reportLines;
    // After a resend request: nothing goes out until the lines that were on
    // the way are answered or the printer falls quiet (it may have dropped
    // them unanswered).
    bool m_settling = false;

    // Print state.
    std::vector<QByteArray> m_lines;
    int32_t m_currentLine = 0;
    int32_t m_progressMark = 0;
    int64_t m_printStart = 0;
    int32_t m_printTime = 0;
    std::atomic<bool> m_printing{false};
    bool m_paused = false;
    uint64_t m_printSerial = 0;
    QByteArray m_fileName;

    ShownState m_state;
    // What the last queued call was asked to show, and whether it is still due.
    ShownState m_posted;
    bool m_syncPending = false;

    // Owner's thread only: what the models show now.
    ShownState m_shown;
    QPointer<PrintJobOutputModel> m_jobModel;
    bool m_syncing = false;
    bool m_resync = false;
};
