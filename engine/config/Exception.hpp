#pragma once

// The engine's exception tree. Every failure of the engine derives from
// Exception (and so from std::runtime_error), so the engine interface can catch
// them together; cancellations derive from std::exception only, so failure
// handlers never swallow them.

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace Plyvex {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CriticalException : public Exception {
public:
    using Exception::Exception;
};

class RuntimeError : public CriticalException {
public:
    using CriticalException::CriticalException;
};

class ConfigurationError : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
};

// Raised by the typed accessors of option values.
class BadOptionTypeException : public ConfigurationError {
public:
    explicit BadOptionTypeException(const char* message) : ConfigurationError(message) {}
};

// Raised for option texts that cannot be read.
class BadOptionValueException : public ConfigurationError {
public:
    explicit BadOptionValueException(const std::string& message) : ConfigurationError(message) {}
};

class NoDefinitionException : public ConfigurationError {
public:
    explicit NoDefinitionException(const std::string& opt_key)
        : ConfigurationError("No definition exception: " + opt_key) {}
};

class UnknownOptionException : public ConfigurationError {
public:
    explicit UnknownOptionException(const std::string& opt_key)
        : ConfigurationError("Unknown option exception: " + opt_key) {}
};

class InfillFailedException : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
};

class PlaceholderParserError : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
};

class IOError : public CriticalException {
public:
    using CriticalException::CriticalException;
};

class FileIOError : public IOError {
public:
    using IOError::IOError;
};

class LogicError : public CriticalException {
public:
    using CriticalException::CriticalException;
};

class InvalidArgument : public LogicError {
public:
    using LogicError::LogicError;
};

class FlowError : public InvalidArgument {
public:
    using InvalidArgument::InvalidArgument;
};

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

// The host cancelled a mesh repair.
class RepairCanceledException : public std::exception {};

} // namespace Plyvex
