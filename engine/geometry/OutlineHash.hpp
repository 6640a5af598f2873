#pragma once

// What a memo of results knows of an outline before it compares it whole: a
// hash that only filters (FNV-1a over 64-bit words: ring sizes and points,
// and whatever words the memo adds) and its number of points, which decides
// whether it is worth storing.

#include "engine/geometry/ExPolygon.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace Plyvex {

struct OutlineHash {
    uint64_t h = 14695981039346656037ull;

    void mix(uint64_t word) {
        h ^= word;
        h *= 1099511628211ull;
    }
    void mix(const Polygon& ring) {
        mix(ring.points.size());
        for (const Point& p : ring.points)
            mix(uint64_t(uint32_t(p.x)) << 32 | uint32_t(p.y));
    }
    void mix(const ExPolygon& expolygon) {
        mix(expolygon.contour);
        mix(expolygon.holes.size());
        for (const Polygon& hole : expolygon.holes)
            mix(hole);
    }
};

// A memo key's numbers as raw words, so that equal means identical (-0 and
// 0 differ, as they may in what is computed from them).
inline uint64_t bits_of(double value) {
    return std::bit_cast<uint64_t>(value);
}

inline uint64_t bits_of(float a, float b) {
    return uint64_t(std::bit_cast<uint32_t>(a)) << 32 | std::bit_cast<uint32_t>(b);
}

inline size_t outline_point_count(const ExPolygon& expolygon) {
    size_t points = expolygon.contour.points.size();
    for (const Polygon& hole : expolygon.holes)
        points += hole.points.size();
    return points;
}

} // namespace Plyvex
