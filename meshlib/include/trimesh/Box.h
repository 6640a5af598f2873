#pragma once
// Axis-aligned box; `valid` is false while the box holds no point.

#include "trimesh/Vec.h"

#include <cstddef>

namespace trimesh {

template <std::size_t N = 3, class T = float>
class Box {
public:
    Vec<N, T> min;
    Vec<N, T> max;
    bool valid = false;

    // Grows the box to hold p. An axis takes p's coordinate into min when it
    // is below min, else into max when it is above max.
    constexpr Box& operator+=(const Vec<N, T>& p) {
        if (!valid) {
            min = max = p;
            valid = true;
            return *this;
        }
        for (std::size_t i = 0; i < N; ++i) {
            if (p[i] < min[i])
                min[i] = p[i];
            else if (p[i] > max[i])
                max[i] = p[i];
        }
        return *this;
    }

    constexpr Vec<N, T> center() const { return (min + max) * T(0.5); }
    constexpr Vec<N, T> size() const { return max - min; }
    constexpr bool contains(const Vec<N, T>& p) const {
        if (!valid)
            return false;
        for (std::size_t i = 0; i < N; ++i)
            if (p[i] < min[i] || p[i] > max[i])
                return false;
        return true;
    }
};

using box3 = Box<3, float>;
using dbox3 = Box<3, double>;

} // namespace trimesh
