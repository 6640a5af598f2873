/*
 * Throws, copies and reads back the slicing exceptions, checking that cancellation escapes failure
 * handlers and that copied errors keep their data.
 */
#include "engine/slicing/SlicingExceptions.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <type_traits>

namespace Plyvex {
namespace {

TEST(SlicingExceptions, CancellationIsNoFailure) {
    static_assert(!std::is_base_of_v<std::runtime_error, CanceledException>);
    try {
        throw CanceledException();
    } catch (const Exception&) {
        // This handler stands first, so a cancellation derived from Exception would land here; the
        // one for std::exception still catches it.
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
    // Without an id the error reports 0, so 0 can't tell one object from "none given".
    EXPECT_EQ(SlicingError("no object").object_id(), 0u);
}

TEST(SlicingExceptions, ErrorListKeepsOrderAndOwnsItsEntries) {
    std::optional<SlicingErrors> original(
        SlicingErrors({SlicingError("A failed", 7), SlicingError("B failed", 9)}));
    const SlicingErrors copy = *original;
    // Destroying the source first proves the copy holds its own entries.
    original.reset();
    EXPECT_STREQ(copy.what(), "Errors");
    ASSERT_EQ(copy.errors().size(), 2u);
    EXPECT_STREQ(copy.errors()[0].what(), "A failed");
    EXPECT_EQ(copy.errors()[0].object_id(), 7u);
    EXPECT_EQ(copy.errors()[1].object_id(), 9u);
}

} // namespace
} // namespace Plyvex
