#pragma once

// Four floats side by side, for the seam placer's tests that take four boxes
// or four points at once. Plain lane arithmetic rounds as the scalar
// arithmetic does, lane by lane.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Plyvex {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

// Four floats from `from`, which need not be aligned.
inline Float4 load_float4(const float* from) {
    Float4 lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

// Bit k set where lane k of a comparison holds.
inline int lane_mask(Int4 lanes) {
#if defined(__SSE2__)
    // One instruction gathers the four lanes' signs; extracting them one by
    // one costs several times that.
    return _mm_movemask_ps(_mm_castsi128_ps(__m128i(lanes)));
#else
    return int(lanes[0] & 1) | int(lanes[1] & 2) | int(lanes[2] & 4) | int(lanes[3] & 8);
#endif
}

} // namespace Plyvex
