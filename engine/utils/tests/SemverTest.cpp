/*
 * Checks how version texts split into numbers, prerelease and metadata, how two parsed versions
 * are ordered, and who owns the texts in a record. The table rows go through Parsed, which parses
 * on construction and releases on destruction, so a record is released even when an assertion
 * leaves the test early. The clone and cut tests run without the locale fixture and deal with the
 * ownership of texts handed to the caller.
 */
#include "engine/utils/Semver.hpp"

#include "testing/DecimalCommaLocale.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Plyvex {
namespace {

// Parses and releases in one place so the tables stay readable.
struct Parsed {
    SemverRecord record; // before result: parsing fills it
    int result;
    explicit Parsed(const char* text) : result(semantic_version_parse(text, &record)) {}
    ~Parsed() { semver_release(record); }
    // A copy would share the text pointers and release them a second time.
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;
};

// The version tables run under a decimal-comma global locale: parsing and
// ordering must not notice it.
using SemverUnderGermanLocale = testing_support::DecimalCommaLocaleTest;

// A std::string must not be built from a null pointer, and the marker keeps an absent text
// distinct from an empty one.
std::string text_or_absent(const char* t) {
    return t ? t : "<absent>";
}

TEST_F(SemverUnderGermanLocale, ParseTable) {
    const std::string long_text(256, '1');
    struct Case {
        std::string text;
        int result;
        int major, minor, patch;
        const char* prerelease;
        const char* metadata;
    };
    const Case cases[] = {
        {"1.2", 0, 1, 2, 0, nullptr, nullptr},
        {"1.2.3.4", 0, 1, 2, 304, nullptr, nullptr},
        {"1.2.3-beta.1+build5", 0, 1, 2, 3, "beta.1", "build5"},
        {"1.2.3+x-y", 0, 1, 2, 3, nullptr, "x-y"},
        {"2.4.0-alpha3", 0, 2, 4, 0, "alpha3", nullptr},
        {"1..3", 0, 1, 0, 3, nullptr, nullptr},
        {"99999999999.1", 0, 2147483647, 1, 0, nullptr, nullptr},
        {"1", -1, 1, 0, 0, nullptr, nullptr},
        {"1.2.3.4.5", -1, 1, 2, 304, nullptr, nullptr},
        {"v1.2", -1, 0, 0, 0, nullptr, nullptr},
        {"1.2a", -1, 1, 0, 0, nullptr, nullptr},
        {"1.2 ", -1, 0, 0, 0, nullptr, nullptr},
        {"", -1, 0, 0, 0, nullptr, nullptr},
        {long_text, -1, 0, 0, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed p(c.text.c_str());
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.record.major, c.major);
        EXPECT_EQ(p.record.minor, c.minor);
        EXPECT_EQ(p.record.patch, c.patch);
        EXPECT_EQ(text_or_absent(p.record.prerelease), text_or_absent(c.prerelease));
        EXPECT_EQ(text_or_absent(p.record.metadata), text_or_absent(c.metadata));
    }
}

TEST_F(SemverUnderGermanLocale, OrderingTable) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Numeric prerelease parts compare as numbers, so 2 comes before 10 although "10" sorts first
    // as text. Metadata has no say in the order.
    const Case cases[] = {
        {"1.2.3", "1.2.3-alpha", 1},
        {"1.2.3-alpha.1", "1.2.3-alpha.beta", -1},
        {"1.2.3-alpha", "1.2.3-alpha.1", -1},
        {"1.2.3-2", "1.2.3-10", -1},
        {"1.2.3+a", "1.2.3+b", 0},
        {"1.3.0", "1.2.9", 1},
        {"2.0", "10.0", -1},
        {"1.2.3-beta", "1.2.3-alpha", 1},
        {"1.2.3-alpha.1", "1.2.3-alpha.1", 0},
        {"1.2.3-rc.1.x", "1.2.3-rc.1", 1},
        {"2.4.0-alpha3", "2.4.0", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        Parsed a(c.a), b(c.b);
        ASSERT_EQ(a.result, 0);
        ASSERT_EQ(b.result, 0);
        EXPECT_EQ(semver_ordering(a.record, b.record), c.order);
        // Swapping the arguments must flip the sign exactly, so the result has to be -1, 0 or 1
        // and not just any negative or positive value.
        EXPECT_EQ(semver_ordering(b.record, a.record), -c.order);
    }
}

TEST(Semver, CloneOwnsItsTexts) {
    Parsed p("1.2.3-rc.1+meta");
    SemverRecord copy;
    semver_clone(&copy, p.record);
    // With shared pointers, releasing the copy would leave p's destructor to release the same
    // texts again.
    ASSERT_NE(copy.prerelease, p.record.prerelease);
    EXPECT_STREQ(copy.prerelease, "rc.1");
    EXPECT_STREQ(copy.metadata, "meta");
    EXPECT_EQ(semver_ordering(copy, p.record), 0);
    semver_release(copy);
    EXPECT_EQ(copy.prerelease, nullptr);
    EXPECT_EQ(copy.metadata, nullptr);
}

TEST(Semver, CutAt) {
    // The cut writes into the text, so it needs a mutable array and not a literal.
    char text[] = "1.2-rc-1";
    // Only the first '-' cuts: the rest keeps its own '-' and belongs to the caller, who frees it.
    char* rest = semver_cut_at(text, '-');
    EXPECT_STREQ(text, "1.2");
    EXPECT_STREQ(rest, "rc-1");
    std::free(rest);
    EXPECT_EQ(semver_cut_at(text, '+'), nullptr);
}

} // namespace
} // namespace Plyvex
