// Decoding a 1080p H.264 clip through VideoDecoder beside `ffmpeg -i clip -f null -` on
// the same file: `vs_ffmpeg` is our frames per second over the ffmpeg program's.

#include "lensfeed/VideoDecoder.hpp"

#include "bench/stratum/made_once.hpp"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace {

// Makes a test clip, then measures the ffmpeg program and VideoDecoder on it. Both benchmarks
// fetch the clip through the same helper, and the Clip object also carries the fastest ffmpeg rate
// from the first benchmark to the second. The ratio therefore needs BM_FfmpegNull to have run
// earlier in the process; otherwise the decoder reports only its own rate. This frame count feeds
// the rates and is also the number of frames the decoder benchmark waits for.
constexpr int clip_frames = 120;

// Returns the raw status of std::system, where zero means that the command ran and succeeded.
int run_quietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// The clip, made once with the ffmpeg program in a folder of this process.
struct Clip {
    std::filesystem::path dir;
    std::string path;
    double ffmpeg_fps = 0; // the fastest ffmpeg run of this process
    explicit Clip(const std::string& program) {
        // The process id in the name keeps benchmark processes running side by side from sharing,
        // and deleting, one folder.
        dir = std::filesystem::temp_directory_path() /
              ("plyvex_bench_lensfeed_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "testsrc_1080p.mp4").string();
        run_quietly(program + " -nostdin -y -f lavfi -i testsrc=size=1920x1080:rate=30 -frames:v " +
                    std::to_string(clip_frames) + " -c:v libx264 -pix_fmt yuv420p " + path);
    }
    ~Clip() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

Clip* clip(benchmark::State& state) {
    return Plyvex::BenchSupport::made_once<Clip>(
        state,
        []() -> std::optional<std::string> {
            if (!std::filesystem::exists("/usr/bin/ffmpeg"))
                return std::nullopt;
            return std::string("/usr/bin/ffmpeg");
        },
        "the ffmpeg program (Debian ffmpeg) is not installed");
}

void BM_FfmpegNull(benchmark::State& state) {
    Clip* c = clip(state);
    if (c == nullptr)
        return;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (run_quietly("/usr/bin/ffmpeg -nostdin -i " + c->path + " -f null -") != 0) {
            state.SkipWithError("ffmpeg failed on the clip");
            return;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Keeps the best run: 120 frames in 0.5 s count as 240 fps, and a slower run later leaves
        // that value alone.
        c->ffmpeg_fps = std::max(c->ffmpeg_fps, clip_frames / seconds);
    }
    // kIsRate divides by the elapsed time, which is wall time under UseRealTime. Five iterations
    // give 600 frames over their total time, so this is an average, unlike the best run kept in
    // ffmpeg_fps.
    state.counters["fps"] = benchmark::Counter(double(clip_frames) * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegNull)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ComputeStatistics("min", Plyvex::BenchSupport::fastest_repetition);

// From the start of the decoding thread to the clip's last frame emitted (opening the
// file, decoding and packing every frame into a video frame), like ffmpeg's run.
void BM_VideoDecoder(benchmark::State& state) {
    Clip* c = clip(state);
    if (c == nullptr)
        return;
    // QCoreApplication refers to argc and argv for its whole life, so they are static like the
    // application itself.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    double best_fps = 0;
    for (auto _ : state) {
        auto decoder = Plyvex::VideoDecoder::create();
        // Atomic because the direct connection runs the counting lambda on whichever thread emits
        // the frame, while this thread polls the value.
        std::atomic<int> frames{0};
        // Connected before the thread starts, so that no early frame goes uncounted and leaves the
        // wait below short of its total.
        QObject::connect(
            decoder.get(), &Plyvex::FrameSource::newFrameAvailable, decoder.get(),
            [&frames](const QVideoFrame&) { ++frames; }, Qt::DirectConnection);
        const auto start = std::chrono::steady_clock::now();
        Plyvex::VideoDecoder::startThread(decoder, QString::fromStdString(c->path));
        while (frames.load() < clip_frames)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The time is already taken, so shutdown stays out of best_fps. Waiting for the thread
        // count to reach zero keeps a late frame from touching the local counter after it is gone,
        // and keeps two iterations from decoding at once.
        decoder->requestStop();
        decoder.reset();
        while (Plyvex::VideoDecoder::runningThreads() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QCoreApplication::processEvents();
        best_fps = std::max(best_fps, clip_frames / seconds);
    }
    state.counters["fps"] = best_fps;
    // Still zero when BM_FfmpegNull was filtered out or failed, and then there is nothing to
    // divide by.
    if (c->ffmpeg_fps > 0)
        state.counters["vs_ffmpeg"] = best_fps / c->ffmpeg_fps;
}
BENCHMARK(BM_VideoDecoder)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ComputeStatistics("min", Plyvex::BenchSupport::fastest_repetition);

} // namespace
