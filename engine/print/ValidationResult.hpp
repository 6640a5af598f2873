#pragma once

// The outcome of validation or of one of its checks; an empty message means
// no problem was found.

#include <cstdint>
#include <string>
#include <vector>

namespace Plyvex {

class ObjectBase;

enum class ValidationResultType : int32_t {
    Plain = 0,
    PlateFilamentMismatch = 1,
    FilamentTemperatureMix = 2,
    SequentialClearance = 3,
    LayerClearance = 4,
};

struct ValidationResult {
    // One or more messages, joined by line breaks.
    std::string message;
    // The model object or print object concerned, if any; not owned.
    const ObjectBase* object = nullptr;
    // The setting to highlight, if any.
    std::string opt_key;
    ValidationResultType type = ValidationResultType::Plain;
    // Values the host can put into a translated form of the message.
    std::vector<std::string> params;

    bool empty() const { return message.empty(); }
};

} // namespace Plyvex
