#include "tools/slicecli/ConsoleTracer.hpp"

#include <csignal>
#include <cstdio>

namespace slicecli {

namespace {

volatile std::sig_atomic_t stop_requested = 0;

extern "C" void on_interrupt(int) {
    stop_requested = 1;
}

} // namespace

ConsoleTracer::ConsoleTracer(bool show_progress, StageTimings* timings)
    : show_progress_(show_progress), timings_(timings) {
    stop_requested = 0;
    std::signal(SIGINT, on_interrupt);
}

ConsoleTracer::~ConsoleTracer() {
    // A run that ends by an error says so on a line of its own.
    finish();
    std::signal(SIGINT, SIG_DFL);
}

void ConsoleTracer::progress(float fraction) {
    fraction_ = fraction;
    draw();
}

bool ConsoleTracer::interrupt() {
    return stop_requested != 0;
}

void ConsoleTracer::message(const char* text) {
    text_ = text ? text : "";
    // Texts starting "@@" are notices, not stages; "Generating G-code: layer 7"
    // is a step of the stage before the colon. The full bar ends the run and
    // starts no stage.
    if (timings_ && !text_.empty() && text_.rfind("@@", 0) != 0 && fraction_ < 1)
        timings_->begin(text_.substr(0, text_.find(':')));
    draw();
}

void ConsoleTracer::note(const char* text) {
    text_ = text;
    draw();
}

void ConsoleTracer::failed(const char* text) {
    failures_.emplace_back(text ? text : "");
}

void ConsoleTracer::objectWarning(const std::string&, const std::string& text, std::uint64_t) {
    object_warnings_.push_back(text);
}

void ConsoleTracer::draw() {
    if (!show_progress_)
        return;
    constexpr int width = 30;
    const float clamped = fraction_ < 0 ? 0 : fraction_ > 1 ? 1 : fraction_;
    const int filled = int(clamped * width + 0.5f);
    std::string bar(size_t(filled), '#');
    bar.append(size_t(width - filled), ' ');
    std::fprintf(stderr, "\r[%s] %3d%% %-40.40s", bar.c_str(), int(clamped * 100 + 0.5f),
                 text_.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ConsoleTracer::finish() {
    if (drawn_)
        std::fputc('\n', stderr);
    drawn_ = false;
}

} // namespace slicecli
