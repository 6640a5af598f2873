#pragma once

// An independent check of a clipping result: the winding numbers of the
// inputs, counted exactly at sample points, decide which points the result
// must cover, and the result's own winding must be 1 there and 0 elsewhere.
// Points closer than the rounding band to an input or result edge are not
// judged. Shared by the clipper's tests and its fuzz target.

#include "engine/geometry/clipper/Clipper.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

namespace Plyvex::ClipperLib::oracle {

// Winding number of the paths around p; nullopt when p lies on an edge.
// Coordinates stay within 2^30, so every product fits in 64 bits.
inline std::optional<int> winding(const Paths& paths, const Point& p) {
    int w = 0;
    for (const Path& path : paths) {
        const size_t n = path.size();
        for (size_t i = 0; i < n; ++i) {
            const Point& a = path[i];
            const Point& b = path[i + 1 == n ? 0 : i + 1];
            const int64_t cross = (int64_t(b.x) - a.x) * (int64_t(p.y) - a.y) -
                                  (int64_t(p.x) - a.x) * (int64_t(b.y) - a.y);
            if (cross == 0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
                p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y))
                return std::nullopt;
            if (a.y <= p.y) {
                if (b.y > p.y && cross > 0)
                    ++w;
            } else if (b.y <= p.y && cross < 0) {
                --w;
            }
        }
    }
    return w;
}

inline double squared_distance_to_segment(const Point& p, const Point& a, const Point& b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double px = double(p.x) - a.x, py = double(p.y) - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
    const double ex = px - t * dx, ey = py - t * dy;
    return ex * ex + ey * ey;
}

inline bool near_an_edge(const Paths& paths, const Point& p, double band) {
    for (const Path& path : paths)
        for (size_t i = 0; i < path.size(); ++i)
            if (squared_distance_to_segment(p, path[i], path[i + 1 == path.size() ? 0 : i + 1]) <
                band * band)
                return true;
    return false;
}

inline bool filled(int w, FillRule rule) {
    switch (rule) {
    case FillRule::EvenOdd:
        return (w & 1) != 0;
    case FillRule::NonZero:
        return w != 0;
    case FillRule::Positive:
        return w > 0;
    case FillRule::Negative:
        return w < 0;
    }
    return false;
}

inline bool covered(ClipType type, bool in_subject, bool in_clip) {
    switch (type) {
    case ClipType::Intersection:
        return in_subject && in_clip;
    case ClipType::Union:
        return in_subject || in_clip;
    case ClipType::Difference:
        return in_subject && !in_clip;
    case ClipType::Xor:
        return in_subject != in_clip;
    }
    return false;
}

struct Run {
    Paths subject;
    Paths clip;
    ClipType type = ClipType::Union;
    FillRule subject_fill = FillRule::NonZero;
    FillRule clip_fill = FillRule::NonZero;
};

// A description of the first sample point where result disagrees with the
// inputs' fill, or nothing. Samples lie on a grid of step `step` over the
// inputs' box, offset so that they avoid the lattice the inputs are drawn on.
inline std::optional<std::string> first_wrong_point(const Run& run, const Paths& result,
                                                    int32_t step, double band = 1.5) {
    int32_t left = INT32_MAX, bottom = INT32_MAX, right = INT32_MIN, top = INT32_MIN;
    for (const Paths* paths : {&run.subject, &run.clip})
        for (const Path& path : *paths)
            for (const Point& p : path) {
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                bottom = std::min(bottom, p.y);
                top = std::max(top, p.y);
            }
    if (left > right)
        return result.empty() ? std::nullopt : std::optional<std::string>("result of no input");
    for (int64_t y = int64_t(bottom) - step + 3; y <= int64_t(top) + step; y += step) {
        for (int64_t x = int64_t(left) - step + 1; x <= int64_t(right) + step; x += step) {
            const Point p{int32_t(x), int32_t(y)};
            if (near_an_edge(run.subject, p, band) || near_an_edge(run.clip, p, band) ||
                near_an_edge(result, p, band))
                continue;
            const std::optional<int> ws = winding(run.subject, p);
            const std::optional<int> wc = winding(run.clip, p);
            const std::optional<int> wr = winding(result, p);
            if (!ws || !wc || !wr)
                continue;
            const bool expected =
                covered(run.type, filled(*ws, run.subject_fill), filled(*wc, run.clip_fill));
            if (*wr != (expected ? 1 : 0)) {
                std::ostringstream what;
                what << "at " << p.x << "," << p.y << " the inputs wind " << *ws << " and " << *wc
                     << ", the result " << *wr;
                return what.str();
            }
        }
    }
    return std::nullopt;
}

} // namespace Plyvex::ClipperLib::oracle
