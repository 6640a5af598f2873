#pragma once

// How processing a print ends early: a slicing failure of one object, or the
// cancellation of the whole print. Both are raised from the slicing steps up.

#include "engine/utils/Exception.hpp"

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {

// A failure while slicing one object; `object_id` names that object (0: none).
class SlicingError : public Exception {
public:
    explicit SlicingError(const std::string& message) : SlicingError(message, 0) {}
    SlicingError(const std::string& message, uint64_t object_id)
        : Exception(message), m_object_id(object_id) {}

    uint64_t object_id() const { return m_object_id; }

private:
    uint64_t m_object_id;
};

// The failures of several objects found by one step, in the order found; thrown with
// at least one entry.
class SlicingErrors : public Exception {
public:
    using Exception::Exception;
    explicit SlicingErrors(std::vector<SlicingError> errors)
        : Exception("Errors"), m_errors(std::move(errors)) {}

    const std::vector<SlicingError>& errors() const { return m_errors; }

private:
    std::vector<SlicingError> m_errors;
};

// The cancellation of a running print.
class CanceledException : public std::exception {
public:
    const char* what() const noexcept override;
};

} // namespace Plyvex
