#pragma once

// Shared helpers of the wirepress tests: the Qt application the devices'
// timers and queued calls need, a scripted serial line, a settable clock,
// and a bounded event-loop wait.

#include "SerialLine.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wirepress_testing {

inline QCoreApplication& coreApp() {
    static int argc = 1;
    static char name[] = "wirepress_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    return *QCoreApplication::instance();
}

// Runs the event loop until done() or timeoutMs passed; done()'s last answer.
inline bool processEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    coreApp();
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// What a scripted line saw and what it will answer; shared with the test
// after the device took the line.
struct ScriptedLineState {
    std::mutex mutex;
    std::vector<std::string> opened; // port names opened
    std::vector<int> rates;          // rates configured, in order
    std::string written;             // every byte written
    std::deque<char> input;          // bytes the printer will send
    bool failOpen = false;
    bool isOpen = false;
    // Given the rate in force and the bytes written so far, what to answer.
    std::function<std::string(int rate, const std::string& written)> answer;
    int currentRate = 0;

    std::vector<std::string> writtenLines() {
        std::lock_guard lock(mutex);
        std::vector<std::string> lines;
        size_t start = 0, end;
        while ((end = written.find('\n', start)) != std::string::npos) {
            lines.push_back(written.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    void clearWritten() {
        std::lock_guard lock(mutex);
        written.clear();
    }
};

class ScriptedLine final : public wirepress::SerialLine {
public:
    ScriptedLine(std::shared_ptr<ScriptedLineState> state, std::string name)
        : m_state(std::move(state)), m_name(std::move(name)) {}
    void configure(int baud) override {
        std::lock_guard lock(m_state->mutex);
        m_state->rates.push_back(baud);
        m_state->currentRate = baud;
    }
    bool open() override {
        std::lock_guard lock(m_state->mutex);
        m_state->opened.push_back(m_name);
        m_state->isOpen = !m_state->failOpen;
        return m_state->isOpen;
    }
    bool isOpen() const override {
        std::lock_guard lock(m_state->mutex);
        return m_state->isOpen;
    }
    void close() override {
        std::lock_guard lock(m_state->mutex);
        m_state->isOpen = false;
    }
    int readByte(char& byte) override {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->isOpen)
            return -1;
        if (m_state->input.empty())
            return 0;
        byte = m_state->input.front();
        m_state->input.pop_front();
        return 1;
    }
    int write(const QByteArray& bytes) override {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->isOpen)
            return -1;
        m_state->written += bytes.toStdString();
        if (m_state->answer)
            for (char c : m_state->answer(m_state->currentRate, m_state->written))
                m_state->input.push_back(c);
        return bytes.size();
    }
    bool waitReadable(int timeoutMs) override {
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->input.empty() || !m_state->isOpen)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 1)));
        return false;
    }

private:
    std::shared_ptr<ScriptedLineState> m_state;
    std::string m_name;
};

inline wirepress::SerialLineFactory scriptedLines(std::shared_ptr<ScriptedLineState> state) {
    return [state](const std::string& name) { return std::make_unique<ScriptedLine>(state, name); };
}

} // namespace wirepress_testing
