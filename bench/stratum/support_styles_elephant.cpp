// The whole slice of the refined elephant (x100, 88,928 triangles) with stock
// settings and support on, through slicecli's own road, on one thread, for
// each support style, each run beside the grid style sliced in the same
// iteration: time and peak heap of the whole slice and of its support stage,
// and their ratios to the grid's.
//
// The heap is counted by this binary's own operator new and delete (the
// usable size of every live block), so each slice's peak is its own however
// much the process held before; the pages the engine maps itself
// (PageBlock) are counted beside them, memory it takes from malloc directly
// is not. The support stage runs from the engine's first status text
// on support to the next text on anything else.
//
// Counters: `cpu_s` (the process's CPU time of the slice), `peak_MB` (the
// heap's peak above what was live when the slice began), `support_s` and
// `support_peak_MB` (the same over the support stage alone), each with its
// `grid_` twin and its `_vs_grid` ratio; the fastest iteration of each side.

#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/utils/PageBlock.hpp"
#include "engine_api/MeshConversion.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/SceneBuilder.hpp"

#include "bench/stratum/made_once.hpp"

#include <benchmark/benchmark.h>
#include <scrivo/KVLog.h>
#include <stratum/VxScene.h>
#include <stratum/VxSlice.h>
#include <tbb/task_arena.h>
#include <wqglobal/Tracer.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

std::atomic<int64_t> heap_live{0};
std::atomic<int64_t> heap_peak{0};

void heap_count(void* block) {
    if (block == nullptr)
        return;
    const auto size = int64_t(malloc_usable_size(block));
    const int64_t now = heap_live.fetch_add(size, std::memory_order_relaxed) + size +
                        int64_t(Plyvex::PageBlock::mapped_bytes());
    int64_t peak = heap_peak.load(std::memory_order_relaxed);
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void heap_release(void* block) {
    if (block == nullptr)
        return;
    heap_live.fetch_sub(int64_t(malloc_usable_size(block)), std::memory_order_relaxed);
    std::free(block);
}

void* heap_take(size_t size, size_t alignment) {
    void* block = nullptr;
    if (alignment <= alignof(std::max_align_t))
        block = std::malloc(size == 0 ? 1 : size);
    else if (::posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0)
        block = nullptr;
    heap_count(block);
    return block;
}

void* heap_take_or_throw(size_t size, size_t alignment) {
    void* block = heap_take(size, alignment);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace

void* operator new(size_t size) {
    return heap_take_or_throw(size, 0);
}
void* operator new[](size_t size) {
    return heap_take_or_throw(size, 0);
}
void* operator new(size_t size, std::align_val_t align) {
    return heap_take_or_throw(size, size_t(align));
}
void* operator new[](size_t size, std::align_val_t align) {
    return heap_take_or_throw(size, size_t(align));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return heap_take(size, 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return heap_take(size, 0);
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return heap_take(size, size_t(align));
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return heap_take(size, size_t(align));
}
void operator delete(void* block) noexcept {
    heap_release(block);
}
void operator delete[](void* block) noexcept {
    heap_release(block);
}
void operator delete(void* block, size_t) noexcept {
    heap_release(block);
}
void operator delete[](void* block, size_t) noexcept {
    heap_release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    heap_release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    heap_release(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept {
    heap_release(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept {
    heap_release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    heap_release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    heap_release(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    heap_release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    heap_release(block);
}

namespace Plyvex {
namespace {

using Clock = std::chrono::steady_clock;

double process_cpu_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The heap's peak from open() on, above what was live then.
struct HeapWindow {
    int64_t start = 0;
    void open() {
        start = heap_live.load() + int64_t(Plyvex::PageBlock::mapped_bytes());
        heap_peak.store(start);
    }
    double peak_mb() const { return double(heap_peak.load() - start) / 1e6; }
};

// Times the support stage from the engine's status texts and keeps the heap's
// peak over it; keeps nothing else (a kept text would count in the heap).
class SupportStageTracer : public wqglobal::Tracer {
public:
    void progress(float) override {}
    bool interrupt() override { return false; }
    void failed(const char* text) override {
        if (failure.empty())
            failure = text ? text : "the slice failed";
    }
    void message(const char* text) override {
        const std::string_view stage = text ? text : "";
        const bool support =
            stage.starts_with("Support") || stage.starts_with("Generating support");
        if (support && !in_support_) {
            in_support_ = true;
            support_start_ = Clock::now();
            // The stage's own window; the whole slice's peak is kept aside.
            slice_peak_ = std::max(slice_peak_, heap_peak.load());
            window_.open();
        } else if (!support && in_support_) {
            in_support_ = false;
            support_seconds_ +=
                std::chrono::duration<double>(Clock::now() - support_start_).count();
            support_peak_mb_ = std::max(support_peak_mb_, window_.peak_mb());
            slice_peak_ = std::max(slice_peak_, heap_peak.load());
        }
    }
    double support_seconds() const { return support_seconds_; }
    double support_peak_mb() const { return support_peak_mb_; }
    // The highest the heap was over the slice, once it is done.
    int64_t slice_peak() const { return std::max(slice_peak_, heap_peak.load()); }
    // The engine's first failure; empty when it reported none.
    std::string failure;

private:
    bool in_support_ = false;
    Clock::time_point support_start_;
    HeapWindow window_;
    double support_seconds_ = 0;
    double support_peak_mb_ = 0;
    int64_t slice_peak_ = 0;
};

struct SliceFigures {
    double cpu_s = std::numeric_limits<double>::max();
    double peak_mb = std::numeric_limits<double>::max();
    double support_s = std::numeric_limits<double>::max();
    double support_peak_mb = std::numeric_limits<double>::max();

    void keep_fastest(const SliceFigures& run) {
        cpu_s = std::min(cpu_s, run.cpu_s);
        peak_mb = std::min(peak_mb, run.peak_mb);
        support_s = std::min(support_s, run.support_s);
        support_peak_mb = std::min(support_peak_mb, run.support_peak_mb);
    }
};

struct StyleElephant {
    testing_support::ScratchDir dir{"bench_support_styles"};
    std::string gcode = dir.path("elephant.gcode");
    IndexedMesh mesh;

    explicit StyleElephant(const IndexedMesh& elephant) : mesh(elephant) {}

    // One slice on one thread; an engine failure skips the benchmark.
    SliceFigures slice(benchmark::State& state, std::string_view style) const {
        const bool tree = style != "grid" && style != "snug";
        const slicecli::SettingList settings{
            {"enable_support", "1"},
            {"support_type", tree ? "tree(auto)" : "normal(auto)"},
            {"support_style", std::string(style)},
        };
        SupportStageTracer tracer;
        SliceFigures figures;
        const double cpu_start = process_cpu_seconds();
        HeapWindow slice_window;
        slice_window.open();
        {
            std::shared_ptr<stratum::VxScene> scene = slicecli::build_scene(
                settings, gcode,
                std::shared_ptr<trimesh::TriMesh>(stratum::indexed_mesh_to_trimesh(mesh)));
            tbb::task_arena one_thread(1);
            one_thread.execute([&] { stratum::VxSlice().sliceFromScene(scene, &tracer); });
        }
        figures.cpu_s = process_cpu_seconds() - cpu_start;
        figures.peak_mb = double(tracer.slice_peak() - slice_window.start) / 1e6;
        figures.support_s = tracer.support_seconds();
        figures.support_peak_mb = tracer.support_peak_mb();
        if (!tracer.failure.empty())
            state.SkipWithError(tracer.failure.c_str());
        return figures;
    }
};

void BM_SupportStyleElephant(benchmark::State& state, const char* style) {
    const StyleElephant* fixture = BenchSupport::made_once<StyleElephant>(
        state, test::refined_elephant_on_bed, BenchSupport::no_elephant);
    if (!fixture)
        return;
    scrivo::KVLog::Instance().set_min_level(scrivo::Level::error);
    // The first slice of the process also fills what lives as long as it
    // (tables, the thread pool): not a figure of any style.
    static const bool warmed_up = (fixture->slice(state, "grid"), true);
    benchmark::DoNotOptimize(warmed_up);
    SliceFigures grid, ours;
    for (auto _ : state) {
        grid.keep_fastest(fixture->slice(state, "grid"));
        ours.keep_fastest(fixture->slice(state, style));
    }
    const auto put = [&](const std::string& name, double value, double anchor) {
        state.counters[name] = value;
        state.counters["grid_" + name] = anchor;
        state.counters[name + "_vs_grid"] = anchor > 0 ? value / anchor : 0.;
    };
    put("cpu_s", ours.cpu_s, grid.cpu_s);
    put("peak_MB", ours.peak_mb, grid.peak_mb);
    put("support_s", ours.support_s, grid.support_s);
    put("support_peak_MB", ours.support_peak_mb, grid.support_peak_mb);
}

// The grid against itself shows how far two runs of one slice differ.
const bool registered = [] {
    for (const char* style : {"grid", "snug", "organic", "tree_slim", "tree_strong", "tree_hybrid"})
        benchmark::RegisterBenchmark((std::string("BM_SupportStyleElephant/") + style).c_str(),
                                     BM_SupportStyleElephant, style)
            ->Unit(benchmark::kSecond)
            ->UseRealTime()
            ->ComputeStatistics("min", BenchSupport::fastest_repetition);
    return true;
}();

} // namespace
} // namespace Plyvex
