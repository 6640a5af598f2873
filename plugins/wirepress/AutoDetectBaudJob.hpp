#pragma once

// The search for the rate a printer answers at: on a thread of its own the
// job opens the port at each rate of a fixed list, asks for the
// temperatures and listens; the first rate answered with "ok" or "T:" is
// reported once through sigDetectBaud. Two passes, with short then long
// listening windows.

#include "SerialLine.hpp"

#include <QString>
#include <QThread>

#include <chrono>
#include <vector>

class AutoDetectBaudJob : public QThread {
    Q_OBJECT
public:
    // The rates tried, in order (also the rates a device accepts).
    static const std::vector<int>& rateList();

    explicit AutoDetectBaudJob(const QString& portName);
    AutoDetectBaudJob(const QString& portName, wirepress::SerialLineFactory lines,
                      std::vector<std::chrono::milliseconds> windows);
    // Asks the search to stop and waits for its thread.
    ~AutoDetectBaudJob() override;

signals:
    void sigDetectBaud(int baud);

protected:
    void run() override;

private:
    QString m_portName;
    wirepress::SerialLineFactory m_lines;
    std::vector<int> m_rates;
    std::vector<std::chrono::milliseconds> m_windows;
};
