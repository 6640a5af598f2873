#include "engine/slicing/SlicingExceptions.hpp"

#include <gtest/gtest.h>

#include <type_traits>

namespace Plyvex {
namespace {

TEST(SlicingExceptions, CancellationIsNoFailure) {
    static_assert(!std::is_base_of_v<std::runtime_error, CanceledException>);
    try {
        throw CanceledException();
    } catch (const Exception&) {
        FAIL() << "a failure handler caught the cancellation";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Background processing has been canceled");
    }
}

TEST(SlicingExceptions, CopiedSlicingErrorKeepsMessageAndObjectId) {
    const SlicingError original("no layers", 42);
    const SlicingError copy = original;
    EXPECT_EQ(copy.object_id(), 42u);
    EXPECT_STREQ(copy.what(), "no layers");
}

} // namespace
} // namespace Plyvex
