// The adaptive layer tool's layer-height texture of a 1,000-layer profile,
// beside filling a QImage of the same size and format; `vs_fill` is the time
// per texture over the fastest fill of this run.

#include "strataflex/LayersTexture.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

namespace {

// Times makeLayersTexture on a synthetic layer profile and relates it to a plain image fill. The
// profile and the fill time are both prepared before the measured loop. The fill time is found
// once per process and shared by later runs of the benchmark, so their ratios have the same
// divisor. These heights go to the texture call, and the first two also bound the generated
// layers.
constexpr float minimumHeight = 0.05f;
constexpr float maximumHeight = 0.3f;
constexpr float processHeight = 0.2f;

// 1,000 layers whose heights run over the whole allowed range.
std::vector<double> thousandLayers() {
    std::vector<double> layers;
    double z = 0.0;
    for (int i = 0; i < 1000; ++i) {
        // 37 and 100 have no common factor, so each 100 layers visit every step from 0 to 99 once,
        // in scattered order. Layer 0 is 0.05 high, layer 1 about 0.143 (step 37) and layer 27 the
        // full 0.3 (step 99).
        const double h = double(minimumHeight) +
                         double(maximumHeight - minimumHeight) * double((i * 37) % 100) / 99.0;
        // Each layer is stored as its bottom and top, and the next one starts at this top, so the
        // profile has no gaps.
        layers.push_back(z);
        layers.push_back(z + h);
        z += h;
    }
    return layers;
}

QImage filledImage() {
    QImage image(1, 4096, QImage::Format_RGB888);
    image.fill(QColor(109, 109, 109));
    return image;
}

double fastestFillSeconds() {
    // A static local runs the 2000 fills on the first call only; later calls return the stored
    // minimum.
    static const double seconds = [] {
        double best = std::numeric_limits<double>::max();
        for (int run = 0; run < 2000; ++run) {
            const auto start = std::chrono::steady_clock::now();
            QImage image = filledImage();
            benchmark::DoNotOptimize(image.constBits());
            best = std::min(
                best,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }();
    return seconds;
}

// The vector must not be empty, since the result of min_element is dereferenced unchecked.
double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void BM_FillQImage(benchmark::State& state) {
    for (auto _ : state) {
        QImage image = filledImage();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FillQImage)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

void BM_LayersTexture(benchmark::State& state) {
    const std::vector<double> layers = thousandLayers();
    const double fill = fastestFillSeconds();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QImage image = makeLayersTexture(layers, minimumHeight, maximumHeight, processHeight);
        benchmark::DoNotOptimize(image.constBits());
        // Read before the image is destroyed, as in fastestFillSeconds, so freeing it counts on
        // neither side.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["layers"] = double(layers.size() / 2);
    // The mean texture time over the fastest fill: 30 us against 10 us gives 3.
    state.counters["vs_fill"] = seconds / double(state.iterations()) / fill;
}
BENCHMARK(BM_LayersTexture)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

} // namespace
