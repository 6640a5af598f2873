// Neighbour links of a 300 mm square base under cells 3 mm across with 1 mm
// walls (about 8k cells), beside the all-pairs linking with two n x n flag
// matrices, timed once per run. Counters: time over the all-pairs time, and
// the peak heap each method holds while it runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <malloc.h>
#include <new>

#include "facetweave/HexagonGrid.h"
#include "meshlib/honeycomb/tests/LiteralHexagonNeighbors.h"

namespace {

// Live heap bytes and their highest value so far, kept for the whole program by the replaced
// operators at the end of the file. They are atomic because any thread may allocate.
std::atomic<std::size_t> heapNow{0};
std::atomic<std::size_t> heapPeak{0};

void* counted(std::size_t size) {
    // malloc(0) may return null, but operator new has to return a usable pointer, so an empty
    // request takes one byte.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    // Counts the block's real size, which can exceed the request. uncounted subtracts the same
    // measure, so the two cancel.
    const std::size_t now = heapNow += malloc_usable_size(p);
    std::size_t peak = heapPeak.load();
    // A failed exchange reloads peak, so the loop ends once this value is stored or another thread
    // has stored a higher one.
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void uncounted(void* p) {
    if (p != nullptr) {
        // The size must be read before free, after which the block may no longer be queried.
        heapNow -= malloc_usable_size(p);
        std::free(p);
    }
}

// Peak heap growth, in MB, while `run` runs.
template <typename Run>
double peakMegabytes(Run run) {
    const std::size_t base = heapNow.load();
    // The peak restarts from the current level, so the difference below is growth alone: from 10
    // MB to a peak of 14 MB gives 4.
    heapPeak = base;
    run();
    return double(heapPeak.load() - base) / (1024.0 * 1024.0);
}

facetweave::HexaPolygons base300() {
    facetweave::HexagonArrayParam p;
    p.wallWidth = 1.0;
    // The radius becomes about 2.077, so 300 / 3.116 gives 96 + 1 columns and 300 / 3.598 gives 83
    // + 1 rows: 97 * 84 = 8148 cells.
    p.radius = 1.5 + p.wallWidth / 1.732050807568877;
    p.columns = int(300.0 / (1.5 * p.radius)) + 1;
    p.rows = int(300.0 / (1.732050807568877 * p.radius)) + 1;
    return facetweave::GenerateHexagonsGridArray(p);
}

struct AllPairs {
    facetweave::HexaPolygons cells = base300();
    double seconds = std::numeric_limits<double>::max();
    double peakMB = 0.0;

    AllPairs() {
        for (int run = 0; run < 3; ++run) {
            // Copied before the clock starts, so each run links fresh cells and the copy is not
            // timed.
            facetweave::HexaPolygons copy = cells;
            const auto start = std::chrono::steady_clock::now();
            peakMB =
                peakMegabytes([&copy] { facetweave::honeycomb_test::literalHexagonLinks(copy); });
            seconds = std::min(
                seconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
};

void BM_HexagonNeighborsHashed(benchmark::State& state) {
    // Static, so the slow reference is measured once even though the library may call this
    // function several times while choosing its iteration count.
    static const AllPairs anchor;
    double seconds = 0.0;
    double peakMB = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        facetweave::HexaPolygons copy = anchor.cells;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        peakMB = std::max(peakMB, peakMegabytes([&copy] {
                              facetweave::GenerateHexagonNeighbors(copy,
                                                                   facetweave::ColumnarHoleParam{});
                          }));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(copy.polygons.data());
    }
    state.counters["cells"] = double(anchor.cells.polygons.size());
    // Mean time per iteration over the fastest of the three reference runs; below 1 means faster
    // than all pairs.
    state.counters["vs_all_pairs"] = seconds / double(state.iterations()) / anchor.seconds;
    state.counters["peak_MB"] = peakMB;
    state.counters["all_pairs_peak_MB"] = anchor.peakMB;
    state.counters["all_pairs_s"] = anchor.seconds;
}
BENCHMARK(BM_HexagonNeighborsHashed)->Unit(benchmark::kMillisecond);

} // namespace

// Replacements for the global operators must stand outside any namespace.
void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
// The size passed in is not needed, since uncounted asks the allocator.
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}
