#pragma once

namespace Plyvex {

// A number that is either absolute or a percentage of some other value.
struct FloatOrPercent {
    double value = 0.;
    bool percent = false;
};

} // namespace Plyvex
