#pragma once

// The configuration's branch of the exception tree.

#include "engine/utils/Exception.hpp"

#include <string>

namespace Plyvex {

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

} // namespace Plyvex
