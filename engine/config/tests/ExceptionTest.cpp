/*
 * Checks the message texts of the configuration exceptions and their place below RuntimeError, so
 * that handlers for a base type also catch them.
 */
#include "engine/config/Exception.hpp"

#include <gtest/gtest.h>

#include <type_traits>

namespace Plyvex {
namespace {

TEST(ConfigurationErrors, OptionKeyErrorsBuildTheirMessage) {
    // The constructor takes just the option key and adds the fixed prefix itself, so throwing code
    // passes no sentence of its own.
    EXPECT_STREQ(UnknownOptionException("layer_height").what(),
                 "Unknown option exception: layer_height");
    EXPECT_STREQ(NoDefinitionException("layer_height").what(),
                 "No definition exception: layer_height");
}

TEST(ConfigurationErrors, AreRuntimeErrorsOfTheEngine) {
    // Checked at compile time, so a changed base class stops the build.
    static_assert(std::is_base_of_v<RuntimeError, ConfigurationError>);
    static_assert(std::is_base_of_v<ConfigurationError, BadOptionTypeException>);
    static_assert(std::is_base_of_v<ConfigurationError, BadOptionValueException>);
    static_assert(std::is_base_of_v<ConfigurationError, NoDefinitionException>);
    static_assert(std::is_base_of_v<ConfigurationError, UnknownOptionException>);
    try {
        throw BadOptionValueException("bad");
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "bad");
    }
}

} // namespace
} // namespace Plyvex
