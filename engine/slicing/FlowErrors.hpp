#pragma once

// Failures of extrusion-flow arithmetic: a width too small for its height
// leaves no spacing or no cross-section.

#include "engine/utils/Exception.hpp"

#include <string>

namespace Plyvex {

class FlowError : public InvalidArgument {
public:
    using InvalidArgument::InvalidArgument;
};

class FlowErrorNegativeSpacing : public FlowError {
public:
    FlowErrorNegativeSpacing();
};

class FlowErrorNegativeFlow : public FlowError {
public:
    FlowErrorNegativeFlow();
};

// A line width could not be resolved because an option it depends on is
// missing from the configuration.
class FlowErrorMissingVariable : public FlowError {
public:
    explicit FlowErrorMissingVariable(const std::string& message) : FlowError(message) {}
};

} // namespace Plyvex
