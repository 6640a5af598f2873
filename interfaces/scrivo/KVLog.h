#pragma once
// Stand-in for the host's logging library: one process-wide logger with the
// levels debug, info, warn, error and main.
//
// Every level operation takes a format text and any number of values. A "{}"
// mark takes the next value in order; "%N%" (N from 1) takes value N, so the
// engine's positional messages ("%1% of %2%") format the same way.

#include <atomic>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace scrivo {

enum class Level { debug = 0, info, warn, error, main };

const char* level_name(Level level);

// Formats `fmt` with already-converted argument texts (see the file comment).
std::string format_texts(std::string_view fmt, const std::vector<std::string>& args);

template <class... Args>
std::string format(std::string_view fmt, const Args&... args) {
    std::vector<std::string> texts;
    texts.reserve(sizeof...(Args));
    [[maybe_unused]] auto add = [&texts](const auto& value) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out.precision(17);
        out << value;
        texts.push_back(out.str());
    };
    (add(args), ...);
    return format_texts(fmt, texts);
}

class KVLog {
public:
    // Receives each formatted line; used by tests to capture output.
    using Sink = std::function<void(Level, const std::string&)>;

    static KVLog& Instance();

    template <class... Args>
    void debug(std::string_view fmt, const Args&... args) {
        if (keeps(Level::debug))
            write(Level::debug, format(fmt, args...));
    }
    template <class... Args>
    void info(std::string_view fmt, const Args&... args) {
        if (keeps(Level::info))
            write(Level::info, format(fmt, args...));
    }
    template <class... Args>
    void warn(std::string_view fmt, const Args&... args) {
        if (keeps(Level::warn))
            write(Level::warn, format(fmt, args...));
    }
    template <class... Args>
    void error(std::string_view fmt, const Args&... args) {
        if (keeps(Level::error))
            write(Level::error, format(fmt, args...));
    }
    template <class... Args>
    void main(std::string_view fmt, const Args&... args) {
        if (keeps(Level::main))
            write(Level::main, format(fmt, args...));
    }

    void write(Level level, const std::string& text);

    // Lines below this level are dropped before reaching the sink, and
    // before they are formatted.
    void set_min_level(Level level);
    Level min_level() const;
    bool keeps(Level level) const { return level >= min_level_.load(std::memory_order_relaxed); }

    // Replaces the sink (nullptr restores the default stderr sink) and
    // returns the previous one.
    Sink set_sink(Sink sink);

private:
    KVLog();
    mutable std::mutex mutex_;
    Sink sink_;
    std::atomic<Level> min_level_;
};

// Installs a capturing sink for its lifetime and restores the previous one.
class ScopedCapture {
public:
    struct Line {
        Level level;
        std::string text;
    };
    ScopedCapture();
    ~ScopedCapture();
    ScopedCapture(const ScopedCapture&) = delete;
    ScopedCapture& operator=(const ScopedCapture&) = delete;

    std::vector<Line> lines() const;
    bool contains(std::string_view fragment) const;

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    KVLog::Sink previous_;
    Level previous_level_;
};

} // namespace scrivo
