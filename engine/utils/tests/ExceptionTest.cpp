#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <type_traits>

namespace Plyvex {
namespace {

// Handlers catch by these bases: failures share Exception, logic errors stay
// apart from runtime errors, cancellations are no failures at all.
TEST(ExceptionTree, FailuresShareTheirBasesAndCancellationsStayApart) {
    static_assert(std::is_base_of_v<std::runtime_error, Exception>);
    static_assert(std::is_base_of_v<CriticalException, RuntimeError>);
    static_assert(std::is_base_of_v<RuntimeError, InfillFailedException>);
    static_assert(std::is_base_of_v<RuntimeError, PlaceholderParserError>);
    static_assert(std::is_base_of_v<IOError, FileIOError>);
    static_assert(std::is_base_of_v<CriticalException, IOError>);
    static_assert(std::is_base_of_v<LogicError, InvalidArgument>);
    static_assert(std::is_base_of_v<CriticalException, LogicError>);
    static_assert(!std::is_base_of_v<RuntimeError, InvalidArgument>);
    static_assert(!std::is_base_of_v<std::runtime_error, RepairCanceledException>);
    try {
        throw FileIOError("disk");
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "disk");
    }
}

} // namespace
} // namespace Plyvex
