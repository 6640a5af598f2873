#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace Plyvex::testing_support {

// Runs a test body under a global locale whose decimal separator is ','.
class GermanLocale : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    }
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

    static std::string printf_fixed(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", v);
        return buf;
    }

private:
    std::string saved_;
};

} // namespace Plyvex::testing_support
