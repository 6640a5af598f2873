// Rate search on a serial port: one try per rate and window, first answer wins.

#include "AutoDetectBaudJob.hpp"

#include <memory>

const std::vector<int>& AutoDetectBaudJob::rateList() {
    static const std::vector<int> rates{115200, 250000, 500000, 230400, 76800,
                                        57600,  38400,  19200,  9600};
    return rates;
}

AutoDetectBaudJob::AutoDetectBaudJob(const QString& portName)
    : AutoDetectBaudJob(portName, wirepress::systemSerialLines(),
                        {std::chrono::seconds(3), std::chrono::seconds(15)}) {}

AutoDetectBaudJob::AutoDetectBaudJob(const QString& portName, wirepress::SerialLineFactory lines,
                                     std::vector<std::chrono::milliseconds> windows)
    : QThread(nullptr), m_portName(portName), m_lines(std::move(lines)), m_rates(rateList()),
      m_windows(std::move(windows)) {}

AutoDetectBaudJob::~AutoDetectBaudJob() {
    requestInterruption();
    wait();
}

void AutoDetectBaudJob::run() {
    std::unique_ptr<wirepress::SerialLine> port;
    for (auto window : m_windows) {
        for (int rate : m_rates) {
            if (isInterruptionRequested())
                return;
            if (!port)
                port = m_lines(m_portName.toUtf8().toStdString());
            // The port stays open between tries: each try sets its own rate.
            port->configure(rate);
            if (!port->isOpen())
                port->open();
            port->write("\n");
            port->write("M105\n");
            QByteArray reply;
            const auto end = std::chrono::steady_clock::now() + window;
            // The whole window is listened out (a printer may greet first and
            // answer later); the wait wakes on input instead of spinning.
            while (std::chrono::steady_clock::now() < end && !isInterruptionRequested()) {
                char byte = 0;
                int got = port->readByte(byte);
                if (got == 1) {
                    if (byte != 0)
                        reply += byte;
                    continue;
                }
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    end - std::chrono::steady_clock::now());
                if (got < 0) {
                    // A port that cannot be opened or failed: nothing to hear.
                    QThread::msleep(
                        unsigned(std::max<int64_t>(0, std::min<int64_t>(left.count(), 10))));
                    continue;
                }
                port->waitReadable(int(std::max<int64_t>(0, std::min<int64_t>(left.count(), 10))));
            }
            if (reply.contains("ok") || reply.contains("T:")) {
                port->close();
                emit sigDetectBaud(rate);
                return;
            }
        }
    }
    // Nothing answered: the port is not left open behind the search.
    if (port)
        port->close();
}
