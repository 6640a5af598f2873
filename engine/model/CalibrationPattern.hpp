#pragma once

#include <memory>

namespace Plyvex {

// A calibration pattern a model may own (the pressure-advance pattern of the
// G-code generator derives from it); copying a model copies its pattern deeply.
class CalibrationPattern {
public:
    virtual ~CalibrationPattern() = default;
    virtual std::unique_ptr<CalibrationPattern> clone() const = 0;
};

} // namespace Plyvex
