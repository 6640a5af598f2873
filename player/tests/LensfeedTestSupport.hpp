#pragma once

// Shared helpers of the lensfeed tests: the Qt application, bounded waits that keep
// the event loop turning, a frame recorder and child processes (servers, ffmpeg).

#include "lensfeed/FrameSource.hpp"

#include <QAbstractVideoSurface>
#include <QGuiApplication>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lensfeed_testing {

// One application for the whole binary, on the offscreen platform (no display in CI).
inline QGuiApplication& app() {
    static QGuiApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "lensfeed_tests";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return *instance;
}

// The bound of a wait for something that takes milliseconds here, and seconds in the
// sanitizer build on a loaded machine: only a fault that never lets it come reaches it.
inline constexpr std::chrono::seconds event_wait{60};

// Turns the event loop until `done` holds or `limit` has passed; returns `done()`.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    app();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The bytes and size of one frame, copied on the emitting thread.
struct RecordedFrame {
    int width = 0;
    int height = 0;
    int format = 0;
    std::vector<uint8_t> bytes;
};

// Records every frame a source emits, on the source's own thread.
class FrameRecorder {
public:
    // The record lives as long as the connection, not the recorder: a source
    // may still deliver from its own thread while a test's recorder goes away.
    explicit FrameRecorder(Plyvex::FrameSource* source) : m_record(std::make_shared<Record>()) {
        QObject::connect(
            source, &Plyvex::FrameSource::newFrameAvailable, source,
            [record = m_record](const QVideoFrame& frame) { record->add(frame); },
            Qt::DirectConnection);
    }
    int count() const {
        std::lock_guard lock(m_record->mutex);
        return m_record->count;
    }
    std::optional<RecordedFrame> last() const {
        std::lock_guard lock(m_record->mutex);
        return m_record->last;
    }
    std::optional<RecordedFrame> first() const {
        std::lock_guard lock(m_record->mutex);
        return m_record->first;
    }

private:
    struct Record {
        void add(QVideoFrame frame) {
            RecordedFrame copy;
            copy.width = frame.width();
            copy.height = frame.height();
            copy.format = int(frame.pixelFormat());
            if (frame.map(QAbstractVideoBuffer::ReadOnly)) {
                copy.bytes.assign(frame.bits(), frame.bits() + frame.mappedBytes());
                frame.unmap();
            }
            std::lock_guard lock(mutex);
            if (count++ == 0)
                first = copy;
            last = std::move(copy);
        }
        std::mutex mutex;
        int count = 0;
        std::optional<RecordedFrame> first;
        std::optional<RecordedFrame> last;
    };
    std::shared_ptr<Record> m_record;
};

// Records the Qt messages logged on any thread while it lives (they still reach the
// output too): what a test checks of the reason something happened, without timing it.
// One at a time.
class QtMessageLog {
public:
    QtMessageLog() {
        std::lock_guard lock(record().mutex);
        record().lines.clear();
        record().forward = qInstallMessageHandler(&QtMessageLog::handle);
    }
    ~QtMessageLog() { qInstallMessageHandler(record().forward); }
    QtMessageLog(const QtMessageLog&) = delete;
    QtMessageLog& operator=(const QtMessageLog&) = delete;

    // The messages so far that hold `text`.
    std::vector<std::string> holding(const std::string& text) const {
        std::lock_guard lock(record().mutex);
        std::vector<std::string> found;
        for (const auto& line : record().lines)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

private:
    struct Record {
        std::mutex mutex;
        std::vector<std::string> lines;
        QtMessageHandler forward = nullptr;
    };
    // Outlives every log: a thread may still log while one goes.
    static Record& record() {
        static Record* shared = new Record;
        return *shared;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        QtMessageHandler forward = nullptr;
        {
            std::lock_guard lock(record().mutex);
            record().lines.push_back(text.toStdString());
            forward = record().forward;
        }
        if (forward != nullptr)
            forward(type, context, text);
    }
};

// A video surface, as a QML VideoOutput's, that counts the frames it is shown and those
// whose size is not the one it was started with (they would be drawn wrongly).
class CheckingSurface : public QAbstractVideoSurface {
public:
    QList<QVideoFrame::PixelFormat>
    supportedPixelFormats(QAbstractVideoBuffer::HandleType) const override {
        return {QVideoFrame::Format_YUV420P};
    }
    bool present(const QVideoFrame& frame) override {
        ++shown;
        if (!isActive() || frame.size() != surfaceFormat().frameSize())
            ++mismatched;
        else if (frame.size() == wanted_size)
            ++of_wanted_size;
        return true;
    }
    int shown = 0;
    int mismatched = 0;
    QSize wanted_size;
    int of_wanted_size = 0;
};

// Mean of the Y, U and V planes of a packed 4:2:0 frame.
struct YuvMean {
    double y = 0, u = 0, v = 0;
};
inline YuvMean yuv_mean(const RecordedFrame& frame) {
    const std::size_t area = std::size_t(frame.width) * std::size_t(frame.height);
    const std::size_t quarter = area / 4;
    YuvMean mean;
    if (frame.bytes.size() < area + 2 * quarter || quarter == 0)
        return mean;
    for (std::size_t i = 0; i < area; ++i)
        mean.y += frame.bytes[i];
    for (std::size_t i = 0; i < quarter; ++i) {
        mean.u += frame.bytes[area + i];
        mean.v += frame.bytes[area + quarter + i];
    }
    mean.y /= double(area);
    mean.u /= double(quarter);
    mean.v /= double(quarter);
    return mean;
}

// A child process whose standard output is read line by line; killed (SIGKILL, then
// reaped) when the object goes, whatever way the test ends.
class ChildProcess {
public:
    // `environment` ("NAME=value") replaces or adds to this process's own variables.
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment = {}) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<std::string> variables = environment;
        for (char** v = environ; *v != nullptr; ++v) {
            const std::string variable = *v;
            const std::string name = variable.substr(0, variable.find('=') + 1);
            bool replaced = false;
            for (const auto& e : environment)
                replaced = replaced || e.rfind(name, 0) == 0;
            if (!replaced)
                variables.push_back(variable);
        }
        std::vector<char*> envp;
        for (auto& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~ChildProcess() {
        kill();
        if (m_out >= 0)
            ::close(m_out);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // The next line of output, or nothing when none comes within `limit`.
    std::optional<std::string> read_line(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (true) {
            const auto newline = m_pending.find('\n');
            if (newline != std::string::npos) {
                std::string line = m_pending.substr(0, newline);
                m_pending.erase(0, newline + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || m_out < 0)
                return std::nullopt;
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0)
                continue;
            char chunk[256];
            const ssize_t got = ::read(m_out, chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            m_pending.append(chunk, std::size_t(got));
        }
    }
    void signal(int number) {
        if (m_pid > 0)
            ::kill(m_pid, number);
    }
    // Waits up to `limit` for the exit: the exit status (-1 for a signal), or nothing
    // while the process still runs.
    std::optional<int> wait_for(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (m_pid > 0) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() >= end)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    // Waits for the exit; the exit status, or -1.
    int wait() {
        if (m_pid <= 0)
            return -1;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void kill() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGCONT);
        ::kill(m_pid, SIGKILL);
        wait();
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_pending;
};

// Runs a program to its end (bounded by the caller's own arguments); true on exit 0.
inline bool run_program(const std::vector<std::string>& argv) {
    ChildProcess child(argv);
    return child.started() && child.wait() == 0;
}

// Makes an H.264 clip of FFmpeg's test pattern with the ffmpeg program; empty when
// the program is missing.
inline std::string make_test_clip(const std::filesystem::path& dir, const std::string& size,
                                  int frames) {
    if (!std::filesystem::exists("/usr/bin/ffmpeg"))
        return {};
    const std::string clip = (dir / ("testsrc_" + size + ".mp4")).string();
    const bool made =
        run_program({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                     "testsrc=size=" + size + ":rate=25", "-frames:v", std::to_string(frames),
                     "-c:v", "libx264", "-pix_fmt", "yuv420p", clip});
    return made ? clip : std::string();
}

} // namespace lensfeed_testing
