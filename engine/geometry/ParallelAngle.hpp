#pragma once

namespace Plyvex {

// True when the angles (radians) differ by less than eps + 1e-4, or by a half
// turn within that tolerance: two directions of one line count as parallel.
bool is_parallel_angle(double a, double b, double eps);

} // namespace Plyvex
