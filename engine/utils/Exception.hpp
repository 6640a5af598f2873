#pragma once

// The base of the engine's exception tree. Every failure of the engine derives
// from Exception (and so from std::runtime_error), so the engine interface can
// catch them together; cancellations derive from std::exception only, so
// failure handlers never swallow them. The areas add their own branches:
// configuration errors beside the configuration, flow errors beside the flow,
// slicing failures and the print's cancellation beside the print.

#include <exception>
#include <stdexcept>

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

// The host cancelled a mesh repair.
class RepairCanceledException : public std::exception {};

} // namespace Plyvex
