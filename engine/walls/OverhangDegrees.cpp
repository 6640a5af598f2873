/*
 * Evens out the overhang degree on short stretches of wall by replacing it with a length-weighted
 * average of the stretch and what lies on both sides. Both entry points copy the list's degrees
 * and lengths first and average only from those copies, so a degree written early never feeds a
 * later average. The loop version then merges neighbours, which has to wait until the last degree
 * is written.
 */
#include "engine/walls/OverhangDegrees.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace Plyvex {

namespace {

// The span includes the stretch itself: a run of 500000 leaves (6500000 - 500000) * 0.5 = 3000000
// to collect on each side.
constexpr double smoothing_span = 6500000;

bool graded_role(ExtrusionRole role) {
    return role == ExtrusionRole::InnerWall || role == ExtrusionRole::OuterWall ||
           role == ExtrusionRole::OverhangWall || role == ExtrusionRole::Bridge ||
           role == ExtrusionRole::InternalBridge;
}

bool wall_role(ExtrusionRole role) {
    return role == ExtrusionRole::InnerWall || role == ExtrusionRole::OuterWall;
}

int32_t degree_of(const ExtrusionPath& path) {
    return graded_role(path.role()) ? path.overhang_degree : 0;
}

// Taken once, before any degree is rewritten.
std::pair<std::vector<int32_t>, std::vector<double>>
degrees_and_lengths(const ExtrusionPaths& paths) {
    std::pair<std::vector<int32_t>, std::vector<double>> out;
    out.first.reserve(paths.size());
    out.second.reserve(paths.size());
    for (const ExtrusionPath& p : paths) {
        out.first.push_back(degree_of(p));
        out.second.push_back(p.length());
    }
    return out;
}

struct Weighted {
    double length = 0;
    double weighted_degree = 0;
};

// Collects up to window of length walking from start by step (+1 or -1,
// wrapping), stopping at an overhang wall; every path is visited at most once.
void collect(const ExtrusionPaths& paths, const std::vector<int32_t>& degrees,
             const std::vector<double>& lengths, size_t start, int step, double window,
             Weighted& into) {
    const size_t n = paths.size();
    size_t k = start;
    for (size_t visited = 0; visited < n && window > 0; ++visited) {
        if (paths[k].role() == ExtrusionRole::OverhangWall)
            break;
        // The last path counts only as far as the window reaches: with a window of 3000000, paths
        // of 2000000 and 4000000 add 2000000 and 1000000, then the negative rest ends the walk.
        const double take = std::min(lengths[k], window);
        into.length += take;
        into.weighted_degree += take * degrees[k];
        window -= lengths[k];
        k = step > 0 ? (k + 1) % n : (k + n - 1) % n;
    }
}

int32_t blended_degree(int32_t degree, double length, const Weighted& around) {
    // The cast drops the fraction: 500000 of degree 4 amid 3000000 each of degrees 2 and 3 gives
    // 17000000 / 6500000 = 2.6, hence 2.
    const double value = (degree * length + around.weighted_degree) / (around.length + length);
    return std::clamp(int32_t(value), 0, 10);
}

} // namespace

void smooth_overhang_degrees(ExtrusionPaths& paths) {
    const size_t n = paths.size();
    if (n < 2)
        return;
    const auto [degrees, lengths] = degrees_and_lengths(paths);
    size_t i = 0;
    while (i < n) {
        if (!wall_role(paths[i].role())) {
            ++i;
            continue;
        }
        size_t end = i;
        double run = 0;
        while (end < n && wall_role(paths[end].role()) && degrees[end] == degrees[i])
            run += lengths[end++];
        if (run < 800000.0000000001) {
            const double window = (smoothing_span - run) * 0.5;
            Weighted around;
            collect(paths, degrees, lengths, (i + n - 1) % n, -1, window, around);
            // A run may finish at the end of the list, so the modulo sends the walk on to the
            // first path.
            collect(paths, degrees, lengths, end % n, +1, window, around);
            const int32_t degree = blended_degree(degrees[i], run, around);
            for (size_t k = i; k < end; ++k)
                paths[k].overhang_degree = degree;
        }
        i = end;
    }
}

void smooth_loop_overhang_degrees(ExtrusionPaths& paths) {
    const size_t n = paths.size();
    if (n < 2)
        return;
    const auto [degrees, lengths] = degrees_and_lengths(paths);
    for (size_t i = 0; i < n; ++i) {
        if (lengths[i] >= 1200000 || !wall_role(paths[i].role()))
            continue;
        const double window = (smoothing_span - lengths[i]) * 0.5;
        Weighted around;
        collect(paths, degrees, lengths, (i + n - 1) % n, -1, window, around);
        collect(paths, degrees, lengths, (i + 1) % n, +1, window, around);
        paths[i].overhang_degree = blended_degree(degrees[i], lengths[i], around);
    }
    // Merges in place, kept being the last path retained: degrees 2, 2, 0, 0, 3 become 2, 0, 3
    // with kept at 2, and the erase starts at 3. The last path is not compared with the first.
    size_t kept = 0;
    for (size_t i = 1; i < n; ++i) {
        if (degree_of(paths[i]) == degree_of(paths[kept])) {
            paths[kept].polyline.append_moved(std::move(paths[i].polyline));
            continue;
        }
        if (++kept != i)
            paths[kept] = std::move(paths[i]);
    }
    paths.erase(paths.begin() + ptrdiff_t(kept + 1), paths.end());
}

} // namespace Plyvex
