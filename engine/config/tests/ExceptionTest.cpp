#include "engine/config/Exception.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Plyvex {
namespace {

TEST(ExceptionTree, OptionKeyErrorsBuildTheirMessage) {
    EXPECT_STREQ(UnknownOptionException("layer_height").what(),
                 "Unknown option exception: layer_height");
    EXPECT_STREQ(NoDefinitionException("layer_height").what(),
                 "No definition exception: layer_height");
}

template <typename Base>
bool caught_as(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Base&) {
        return true;
    } catch (...) {
        return false;
    }
}

TEST(ExceptionTree, FailuresShareTheirBasesAndCancellationsStayApart) {
    const auto bad_value = std::make_exception_ptr(BadOptionValueException("bad"));
    EXPECT_TRUE(caught_as<ConfigurationError>(bad_value));
    EXPECT_TRUE(caught_as<RuntimeError>(bad_value));
    EXPECT_TRUE(caught_as<CriticalException>(bad_value));
    EXPECT_TRUE(caught_as<Exception>(bad_value));
    EXPECT_TRUE(caught_as<std::runtime_error>(bad_value));

    const auto flow = std::make_exception_ptr(FlowError("flow"));
    EXPECT_TRUE(caught_as<InvalidArgument>(flow));
    EXPECT_TRUE(caught_as<LogicError>(flow));
    EXPECT_FALSE(caught_as<RuntimeError>(flow));
    EXPECT_TRUE(caught_as<IOError>(std::make_exception_ptr(FileIOError("io"))));

    for (const auto& cancel : {std::make_exception_ptr(CanceledException()),
                               std::make_exception_ptr(RepairCanceledException())}) {
        EXPECT_FALSE(caught_as<Exception>(cancel));
        EXPECT_FALSE(caught_as<std::runtime_error>(cancel));
        EXPECT_TRUE(caught_as<std::exception>(cancel));
    }
    EXPECT_STREQ(CanceledException().what(), "Background processing has been canceled");
}

TEST(ExceptionTree, CopiedSlicingErrorKeepsMessageAndObjectId) {
    const SlicingError original("no layers", 42);
    const SlicingError copy = original;
    EXPECT_EQ(copy.object_id(), 42u);
    EXPECT_STREQ(copy.what(), "no layers");
}

} // namespace
} // namespace Plyvex
