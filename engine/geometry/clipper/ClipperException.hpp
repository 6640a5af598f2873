#pragma once

#include <exception>
#include <string>

namespace Plyvex::ClipperLib {

// Misuse of the clipping engine (and, inside a run, an inconsistency that
// makes the run fail). The messages are fixed texts.
class clipperException : public std::exception {
public:
    explicit clipperException(const char* message) : m_message(message) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

} // namespace Plyvex::ClipperLib
