/*
 * Checks the recording tracer through its base interface: built with 3, it answers two interrupt
 * requests with false, then the third and fourth with true, and it records a null failure text as
 * an empty string.
 */
#include "testing/RecordingTracer.hpp"

#include <gtest/gtest.h>

namespace {

TEST(RecordingTracer, StopsFromTheRequestedCall) {
    testing_support::RecordingTracer tracer(3);
    wqglobal::Tracer& base = tracer;
    EXPECT_FALSE(base.interrupt());
    EXPECT_FALSE(base.interrupt());
    EXPECT_TRUE(base.interrupt());
    EXPECT_TRUE(base.interrupt());
    base.progress(0.25f);
    base.message("m");
    base.failed(nullptr);
    EXPECT_EQ(tracer.progress_values, std::vector<float>{0.25f});
    EXPECT_EQ(tracer.messages, std::vector<std::string>{"m"});
    EXPECT_EQ(tracer.failures, std::vector<std::string>{""});
    EXPECT_EQ(base.noticeCount(), 0);
    EXPECT_TRUE(base.notices().empty());
}

} // namespace
