/*
 * Expands format texts and hands finished lines to one replaceable sink shared by the whole
 * process. write() checks the level, copies the sink under the mutex and calls the copy once the
 * mutex is released. ScopedCapture swaps in a sink that stores the lines, then puts the old sink
 * and level back, so nested captures have to end in reverse order.
 */
#include "scrivo/KVLog.h"

#include <cstdio>
#include <cstdlib>

namespace scrivo {

const char* level_name(Level level) {
    switch (level) {
    case Level::debug:
        return "debug";
    case Level::info:
        return "info";
    case Level::warn:
        return "warn";
    case Level::error:
        return "error";
    case Level::main:
        return "main";
    }
    return "?";
}

std::string format_texts(std::string_view fmt, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(fmt.size() + 16 * args.size());
    size_t next = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c == '{' && i + 1 < fmt.size() && fmt[i + 1] == '}') {
            if (next < args.size()) {
                out += args[next++];
            } else {
                // With no value left the mark stays visible: "{} of {}" with the single value 3
                // gives "3 of {}".
                out += "{}";
            }
            ++i;
            continue;
        }
        if (c == '%') {
            // For "%2%" at i = 0, j stops at 2 with index 2, the second value is appended and i
            // moves to the closing percent sign. The scan takes at most five digits, which keeps
            // index small. Anything that does not fit the pattern, such as "50% done", is copied
            // as it stands.
            size_t j = i + 1;
            size_t index = 0;
            while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9' && j - i < 6) {
                index = index * 10 + size_t(fmt[j] - '0');
                ++j;
            }
            if (j > i + 1 && j < fmt.size() && fmt[j] == '%' && index >= 1 &&
                index <= args.size()) {
                out += args[index - 1];
                i = j;
                continue;
            }
        }
        out += c;
    }
    return out;
}

namespace {
void stderr_sink(Level level, const std::string& text) {
    std::fprintf(stderr, "[%s] %s\n", level_name(level), text.c_str());
}

Level level_from_environment() {
    // PLYVEX_LOG_LEVEL lets a developer see debug lines without rebuilding.
    const char* value = std::getenv("PLYVEX_LOG_LEVEL");
    if (value == nullptr) {
        return Level::info;
    }
    std::string_view v(value);
    // The match is exact and in lower case: "warn" selects warn, while "WARN" or an unknown word
    // falls back to info.
    for (Level l : {Level::debug, Level::info, Level::warn, Level::error, Level::main}) {
        if (v == level_name(l)) {
            return l;
        }
    }
    return Level::info;
}
} // namespace

KVLog::KVLog() : sink_(stderr_sink), min_level_(level_from_environment()) {}

KVLog& KVLog::Instance() {
    static KVLog instance;
    return instance;
}

void KVLog::write(Level level, const std::string& text) {
    Sink sink;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!keeps(level)) {
            return;
        }
        // Calling a copy outside the lock lets a sink log or replace the sink itself without
        // deadlocking on this mutex.
        sink = sink_;
    }
    sink(level, text);
}

void KVLog::set_min_level(Level level) {
    min_level_.store(level, std::memory_order_relaxed);
}

Level KVLog::min_level() const {
    return min_level_.load(std::memory_order_relaxed);
}

KVLog::Sink KVLog::set_sink(Sink sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    Sink previous = std::move(sink_);
    sink_ = sink ? std::move(sink) : Sink(stderr_sink);
    return previous;
}

ScopedCapture::ScopedCapture() {
    KVLog& log = KVLog::Instance();
    // Read before the level is lowered, since the destructor restores this value.
    previous_level_ = log.min_level();
    log.set_min_level(Level::debug);
    previous_ = log.set_sink([this](Level level, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back({level, text});
    });
}

ScopedCapture::~ScopedCapture() {
    KVLog& log = KVLog::Instance();
    log.set_sink(std::move(previous_));
    log.set_min_level(previous_level_);
}

std::vector<ScopedCapture::Line> ScopedCapture::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool ScopedCapture::contains(std::string_view fragment) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Line& line : lines_) {
        if (line.text.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace scrivo
