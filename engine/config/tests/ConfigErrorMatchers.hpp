#pragma once

#include "engine/config/Exception.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Plyvex {

// Runs `fn` and expects it to throw exactly `message` as an exception of type E.
template <typename E = ConfigurationError, typename Fn>
void expect_throws_message(Fn&& fn, const std::string& message) {
    try {
        fn();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

} // namespace Plyvex
