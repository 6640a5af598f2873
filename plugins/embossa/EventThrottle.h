#pragma once
// Lets one event through per interval and drops the ones that come while the
// interval runs. The clock is injectable so that tests need not wait.

#include <QElapsedTimer>

#include <functional>

class EventThrottle {
public:
    using Clock = std::function<qint64()>; // milliseconds, never decreasing

    EventThrottle() {
        m_elapsed.start();
        m_clock = [this] { return m_elapsed.elapsed(); };
    }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    bool running() const { return m_started && m_clock() < m_until; }
    // True and the interval starts, unless one is still running.
    bool tryStart(int intervalMs) {
        if (running())
            return false;
        m_started = true;
        m_until = m_clock() + intervalMs;
        return true;
    }

private:
    QElapsedTimer m_elapsed;
    Clock m_clock;
    bool m_started = false;
    qint64 m_until = 0;
};
