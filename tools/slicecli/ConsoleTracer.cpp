#include "tools/slicecli/ConsoleTracer.hpp"

#include <csignal>
#include <cstdio>

namespace slicecli {

namespace {

volatile std::sig_atomic_t stop_requested_flag = 0;

extern "C" void on_interrupt(int) {
    stop_requested_flag = 1;
    // The slice stops at its next check; a second Ctrl-C need not wait for it.
    std::signal(SIGINT, SIG_DFL);
}

// "Generating G-code: layer 7" is a step of the stage before the colon.
std::string stage_of(const std::string& text) {
    return text.substr(0, text.find(':'));
}

} // namespace

ConsoleTracer::ConsoleTracer(ProgressStyle style, StageTimings* timings)
    : style_(style), timings_(timings) {
    stop_requested_flag = 0;
    std::signal(SIGINT, on_interrupt);
}

ConsoleTracer::~ConsoleTracer() {
    // A run that ends by an error says so on a line of its own.
    finish();
    std::signal(SIGINT, SIG_DFL);
}

void ConsoleTracer::progress(float fraction) {
    fraction_ = fraction;
    show();
}

bool ConsoleTracer::interrupt() {
    return stop_requested_flag != 0;
}

bool ConsoleTracer::stop_requested() const {
    return stop_requested_flag != 0;
}

void ConsoleTracer::message(const char* text) {
    text_ = text ? text : "";
    // Texts starting "@@" are notices, not stages. The full bar ends the run
    // and starts no stage.
    if (!text_.empty() && text_.rfind("@@", 0) != 0 && fraction_ < 1) {
        std::string stage = stage_of(text_);
        if (timings_)
            timings_->begin(stage);
        if (stage != stage_) {
            stage_ = std::move(stage);
            if (on_stage_)
                on_stage_(stage_);
        }
    }
    show();
}

void ConsoleTracer::note(const char* text) {
    text_ = text;
    show();
}

void ConsoleTracer::failed(const char* text) {
    failures_.emplace_back(text ? text : "");
}

void ConsoleTracer::objectWarning(const std::string&, const std::string& text, std::uint64_t) {
    object_warnings_.push_back(text);
}

void ConsoleTracer::show() {
    const float clamped = fraction_ < 0 ? 0 : fraction_ > 1 ? 1 : fraction_;
    const int percent = int(clamped * 100 + 0.5f);
    const std::string text = text_.rfind("@@", 0) == 0 ? text_.substr(2) : text_;
    if (style_ == ProgressStyle::Lines) {
        // A file or a pipe gets a line for each stage, not the bar's redraws.
        if (text.empty() || stage_of(text) == shown_stage_)
            return;
        shown_stage_ = stage_of(text);
        std::fprintf(stderr, "[%3d%%] %s\n", percent, text.c_str());
        std::fflush(stderr);
        return;
    }
    if (style_ != ProgressStyle::Bar)
        return;
    constexpr int width = 30;
    const int filled = int(clamped * width + 0.5f);
    std::string bar(size_t(filled), '#');
    bar.append(size_t(width - filled), ' ');
    std::fprintf(stderr, "\r[%s] %3d%% %-40.40s", bar.c_str(), percent, text.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ConsoleTracer::finish() {
    if (drawn_)
        std::fputc('\n', stderr);
    drawn_ = false;
}

} // namespace slicecli
