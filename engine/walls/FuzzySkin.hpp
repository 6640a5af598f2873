#pragma once

// Fuzzy skin: outlines roughened by random points off the path.

#include "engine/geometry/Polygon.hpp"
#include "engine/walls/arachne/ExtrusionLine.hpp"

#include <cstdint>
#include <random>

namespace Plyvex {

// Random integers 0..32767, seeded from a point of the outline so that a
// layer comes out the same whatever thread walls it.
class FuzzySkinRandom {
public:
    static constexpr int32_t max = 32767;
    explicit FuzzySkinRandom(const Point& seed)
        : m_engine(uint32_t(seed.x) * 2654435761u ^ uint32_t(seed.y)) {}
    int32_t next() { return int32_t(m_engine() >> 17); }

private:
    std::mt19937 m_engine;
};

// Thickness and point distance in units. The polygon keeps its points unless
// the result has three or more; a point distance that is not positive leaves
// it alone.
void fuzzify_wall_polygon(Polygon& polygon, double thickness, double point_distance);
// The same for a line's junctions (kept unless the result has more than two).
void fuzzify_wall_line(Arachne::ExtrusionLine& line, double thickness, double point_distance);

} // namespace Plyvex
