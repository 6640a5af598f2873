#pragma once

// How processing a print ends early: a slicing failure of one object, or the
// cancellation of the whole print. Both are raised from the slicing steps up.

#include "engine/utils/Exception.hpp"

#include <cstdint>
#include <exception>
#include <string>

namespace Plyvex {

// A failure while slicing one object; `object_id` names that object.
class SlicingError : public Exception {
public:
    SlicingError(const std::string& message, uint64_t object_id)
        : Exception(message), m_object_id(object_id) {}

    uint64_t object_id() const { return m_object_id; }

private:
    uint64_t m_object_id;
};

class SlicingErrors : public Exception {
public:
    using Exception::Exception;
};

// The cancellation of a running print.
class CanceledException : public std::exception {
public:
    const char* what() const noexcept override;
};

} // namespace Plyvex
