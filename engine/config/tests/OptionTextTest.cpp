/*
 * Pins the text form of the config options in both directions, for scalars, points and lists,
 * along with the helpers that recognise bool words. A refused read returns false: the scalars
 * checked here keep their old value, while a list keeps the items read before the bad one. Nil in
 * a list that cannot hold it throws, as does writing a number that has no text form. Several tests
 * read into one object repeatedly, so the order of their lines matters.
 */
#include "engine/config/options/OptionText.hpp"
#include "engine/config/options/ConfigOptionEnum.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/config/tests/ConfigErrorMatchers.hpp"
#include "testing/DecimalCommaLocale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Plyvex {
namespace {

const double inf = std::numeric_limits<double>::infinity();

TEST(OptionText, RealNumbersAreWrittenLikePercentGWhateverTheLocale) {
    // With a decimal comma in force, a writer that follows the locale would give "0,2". The comma
    // also separates list items, so such a text would no longer read back as one number.
    const testing_support::DecimalCommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    // Six significant digits are kept, and the exponent form starts below 1e-4 and at 1e6. So
    // 0.0001 stays plain and 0.00001 becomes 1e-05, while 999999.7 rounds to 1000000 first and is
    // written 1e+06.
    const std::pair<double, const char*> cases[] = {
        {0.2, "0.2"},
        {15., "15"},
        {0.1234567, "0.123457"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {100000., "100000"},
        {999999.7, "1e+06"},
        {1234567., "1.23457e+06"},
        {-0.0, "-0"},
        {-2.5e-12, "-2.5e-12"},
        {1e100, "1e+100"},
    };
    // The round trip is compared as text, not as a number, because writing drops digits: 1234567
    // is written 1.23457e+06, which reads back as 1234570 and is written the same way again.
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(ConfigOptionFloat(value).serialize(), text);
        ConfigOptionFloat back;
        ASSERT_TRUE(back.deserialize(text)) << text;
        EXPECT_EQ(back.serialize(), text);
    }
    EXPECT_EQ((ConfigOptionFloats{0.5, 1234567., -1.}).serialize(), "0.5,1.23457e+06,-1");
    // An integer keeps all its digits, where a real of this size would be cut to six.
    EXPECT_EQ(ConfigOptionInt(-1234567).serialize(), "-1234567");
}

TEST(OptionText, NumberReadersTakeDecimalFormsOnly) {
    // Each text goes through both readers. The real and integer columns count only where their ok
    // flag is true; elsewhere they are fillers.
    struct Case {
        const char* text;
        bool real_ok;
        double real;
        bool int_ok;
        int32_t integer;
    };
    // The whole text is one number, blanks around it allowed: anything after it refuses the
    // value instead of being cut off.
    const Case cases[] = {
        {"1.5", true, 1.5, false, 0},
        {"  -2e3xyz", false, 0., false, 0},
        {"+3", true, 3., true, 3},
        {" 7 \t", true, 7., true, 7},
        {"5.", true, 5., false, 0},
        {"1e", false, 0., false, 0},
        {"1e3", true, 1000., false, 0},
        {"45abc", false, 0., false, 0},
        {"0,3", false, 0., false, 0},
        {"0.3 mm", false, 0., false, 0},
        {"50%", false, 0., false, 0},
        {"2147483647", true, 2147483647., true, 2147483647},
        {"-2147483648", true, -2147483648., true, -2147483647 - 1},
        {"2147483648", true, 2147483648., false, 0},
        {"99999999999", true, 99999999999., false, 0},
        {"1e999", false, 0., false, 0},
        {"nan", false, 0., false, 0},
        {"inf", false, 0., false, 0},
        {"-infinity", false, 0., false, 0},
        {"0x1A", false, 0., false, 0},
        {"-0X10", false, 0., false, 0},
        {"", false, 0., false, 0},
        {"   ", false, 0., false, 0},
        {"abc", false, 0., false, 0},
        {"+-1", false, 0., false, 0},
        {"-", false, 0., false, 0},
    };
    // The integer reader is the narrower one: it refuses "5." and "1e3" although both are whole
    // numbers, and anything beyond int32_t, such as 2147483648. The real reader refuses 1e999,
    // which overflows double. The lowest integer is spelled -2147483647 - 1 because 2147483648
    // does not fit an int.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ConfigOptionFloat real(7.);
        EXPECT_EQ(real.deserialize(c.text), c.real_ok);
        if (c.real_ok) {
            EXPECT_EQ(real.value, c.real);
        }
        ConfigOptionInt integer(7);
        EXPECT_EQ(integer.deserialize(c.text), c.int_ok);
        // A refused text must leave the starting 7 in place, not a zero or a half-read number.
        EXPECT_EQ(integer.value, c.int_ok ? c.integer : 7);
    }
}

TEST(OptionText, PercentsAndFloatOrPercent) {
    EXPECT_EQ(ConfigOptionPercent(50.).serialize(), "50%");
    // The sign is optional when reading but is written back, so "50" and "50%" give the same
    // option.
    for (const char* text : {"50", "50%"}) {
        ConfigOptionPercent percent;
        EXPECT_TRUE(percent.deserialize(text));
        EXPECT_EQ(percent.value, 50.);
    }
    ConfigOptionFloatOrPercent float_or_percent;
    EXPECT_TRUE(float_or_percent.deserialize(" 50 %"));
    EXPECT_EQ(float_or_percent.value, 50.);
    EXPECT_TRUE(float_or_percent.percent);
    EXPECT_EQ(float_or_percent.serialize(), "50%");
    // A sign without a number is refused, and the percent flag set by the read before must
    // survive. The next accepted text, "0.4", has no sign and must clear that flag.
    EXPECT_FALSE(float_or_percent.deserialize("%"));
    EXPECT_TRUE(float_or_percent.percent);
    EXPECT_TRUE(float_or_percent.deserialize("0.4"));
    EXPECT_FALSE(float_or_percent.percent);
    EXPECT_EQ(float_or_percent.serialize(), "0.4");

    EXPECT_FALSE(float_or_percent.deserialize("50%%"));
    EXPECT_FALSE(float_or_percent.deserialize("50% of it"));

    ConfigOptionFloatsOrPercents list;
    EXPECT_TRUE(list.deserialize("1, 20%,nil%x", false) == false); // "nil%x" is no number
    EXPECT_TRUE(list.deserialize("1, 20% ,3"));
    // Exactly three items: the read without append starts afresh, so nothing of the failed read
    // above is left over.
    EXPECT_EQ(list.serialize(), "1,20%,3");
    // Only lists of percentages take the sign.
    ConfigOptionPercents percents;
    EXPECT_TRUE(percents.deserialize("10,20%"));
    EXPECT_EQ(percents.values, (std::vector<double>{10., 20.}));
    EXPECT_FALSE(ConfigOptionFloats().deserialize("10,20%"));
}

TEST(OptionText, ScalarBoolStringAndEnumTexts) {
    // Starts as true so that a refused text that wrote false would show. A single bool takes
    // exactly "0" or "1", without the blanks that a bool list allows around its items.
    ConfigOptionBool flag(true);
    for (const char* refused : {" 1", "1 ", "true", "", "2"})
        EXPECT_FALSE(flag.deserialize(refused)) << refused;
    EXPECT_TRUE(flag.value);
    EXPECT_TRUE(flag.deserialize("0"));
    EXPECT_EQ(flag.serialize(), "0");

    ConfigOptionString text("kept");
    // The backslash at the end begins an escape that nothing completes, so the text is refused and
    // the old string stays.
    EXPECT_FALSE(text.deserialize("abc\\"));
    EXPECT_EQ(text.value, "kept");
    EXPECT_TRUE(text.deserialize(""));
    EXPECT_EQ(text.value, "");
    // Line breaks and quotes are escaped when writing, so a G-code of several lines becomes a text
    // of one line.
    text.value = "G28\nM104 \"x\"";
    EXPECT_EQ(text.serialize(), "G28\\nM104 \\\"x\\\"");

    // The generic option holds a plain integer and a pointer to a key map, and its text is the
    // map's key, not the enumerator's name: spRear is written "back".
    ConfigOptionEnumGeneric generic(&ConfigOptionEnum<SeamPosition>::enum_keys_map(), spRear);
    EXPECT_EQ(generic.serialize(), "back");
    EXPECT_TRUE(generic.deserialize("random"));
    EXPECT_EQ(generic.value, spRandom);
    EXPECT_FALSE(generic.deserialize(""));
    // A value without a key is written as the empty text, which the reader refuses, so such a
    // value does not survive a round trip.
    generic.value = 42;
    EXPECT_EQ(generic.serialize(), "");
    // Without a map there is nothing to look up: writing gives the empty text and reading refuses
    // even a plain number.
    ConfigOptionEnumGeneric unmapped(nullptr, 1);
    EXPECT_EQ(unmapped.serialize(), "");
    EXPECT_FALSE(unmapped.deserialize("1"));
}

TEST(OptionText, SinglePointsInCommaAndXForm) {
    struct Case {
        const char* text;
        bool ok;
        Eigen::Vector2d point;
    };
    // Either separator works, with blanks around it. "0x5" is the point (0, 5) and not a
    // hexadecimal number, which is one reason why the number readers must not take the 0x form.
    const Case cases[] = {
        {"1,2", true, {1., 2.}},
        {"1x2", true, {1., 2.}},
        {" 1 , 2 ", true, {1., 2.}},
        {"1 x 2", true, {1., 2.}},
        {"-0.5,1e2", true, {-0.5, 100.}},
        {"0x5", true, {0., 5.}},
        {"1,2,3", false, {}},
        {"1;2", false, {}},
        {"1,2abc", false, {}},
        {"1", false, {}},
        {"", false, {}},
        {"1,x2", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // (9, 9) is none of the expected points, so a read that reports success without storing
        // anything would show.
        ConfigOptionPoint point(Eigen::Vector2d(9., 9.));
        EXPECT_EQ(point.deserialize(c.text), c.ok);
        if (c.ok) {
            EXPECT_EQ(point.value, c.point);
        }
    }
    ConfigOptionPoint3 point3;
    EXPECT_TRUE(point3.deserialize("1,2,3"));
    EXPECT_TRUE(point3.deserialize(" 4 x 5 x 6 "));
    EXPECT_EQ(point3.value, Eigen::Vector3d(4., 5., 6.));
    // A single point is written with commas whichever form it was read from.
    EXPECT_EQ(point3.serialize(), "4,5,6");
    EXPECT_FALSE(point3.deserialize("1,2"));
    EXPECT_EQ(ConfigOptionPoint(Eigen::Vector2d(0.5, -3.)).serialize(), "0.5,-3");
}

TEST(OptionText, PointLists) {
    // Here the comma separates the points, so the coordinates of each point are joined by x, in
    // reading and in writing.
    ConfigOptionPoints bed;
    ASSERT_TRUE(bed.deserialize("0x0,200x0,200x200,0x200"));
    EXPECT_EQ(bed.values.size(), 4u);
    EXPECT_EQ(bed.values[2], Eigen::Vector2d(200., 200.));
    EXPECT_EQ(bed.serialize(), "0x0,200x0,200x200,0x200");
    EXPECT_EQ(bed.serialize_items(),
              (std::vector<std::string>{"0x0", "200x0", "200x200", "0x200"}));

    // In a list a lone number is a point with y = 0, so "5" gives (5, 0). The single point option
    // refuses the same text.
    ASSERT_TRUE(bed.deserialize("5, 1x2"));
    EXPECT_EQ(bed.values, (std::vector<Eigen::Vector2d>{{5., 0.}, {1., 2.}}));
    // An item that is not one point fails the read, keeping the items before it.
    for (const char* refused : {"1x2,abc", "1x2,,3x4", "1x2,3xy", "1x2,3x4x5", "1x2,3x4mm"}) {
        // Each text begins with 1x2, so that one point must be all the list holds after the
        // failure; the previous contents are gone even though the read failed.
        EXPECT_FALSE(bed.deserialize(refused)) << refused;
        EXPECT_EQ(bed.values, (std::vector<Eigen::Vector2d>{{1., 2.}}));
    }
}

TEST(OptionText, ListItemsAndAppend) {
    ConfigOptionFloats floats;
    // A comma at the end adds no item, but an empty item at the front, as in ",1" below, fails the
    // read.
    EXPECT_TRUE(floats.deserialize("1,2,"));
    EXPECT_EQ(floats.values, (std::vector<double>{1., 2.}));
    // An item without a number fails the read instead of being stored.
    EXPECT_FALSE(floats.deserialize("1, abc,3"));
    EXPECT_EQ(floats.values, (std::vector<double>{1.}));
    EXPECT_FALSE(floats.deserialize(",1"));
    EXPECT_FALSE(floats.deserialize("1,0x10"));

    ConfigOptionInts ints{1, 2};
    // The second argument chooses between adding to the items already there and replacing them.
    EXPECT_TRUE(ints.deserialize("3", true));
    EXPECT_EQ(ints.values, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(ints.deserialize(" 3 ", false));
    EXPECT_EQ(ints.values, (std::vector<int32_t>{3}));
    // Does not fit int32_t; the item is refused, not clamped or wrapped.
    EXPECT_FALSE(ints.deserialize("1,99999999999"));

    // The empty text is the empty list for every vector class.
    std::vector<std::unique_ptr<ConfigOptionVectorBase>> vectors;
    // Each list starts with one item, so being empty afterwards proves that the read cleared it
    // and did not merely return early.
    vectors.push_back(std::make_unique<ConfigOptionFloats>(std::vector<double>{1.}));
    vectors.push_back(std::make_unique<ConfigOptionPercentsNullable>(std::vector<double>{1.}));
    vectors.push_back(std::make_unique<ConfigOptionFloatsOrPercents>(1, FloatOrPercent{1., true}));
    vectors.push_back(std::make_unique<ConfigOptionInts>(std::vector<int32_t>{1}));
    vectors.push_back(std::make_unique<ConfigOptionEnumsGeneric>(std::vector<int32_t>{1}));
    vectors.push_back(std::make_unique<ConfigOptionBools>(std::vector<uint8_t>{1}));
    vectors.push_back(std::make_unique<ConfigOptionPoints>(1, Eigen::Vector2d(1., 1.)));
    vectors.push_back(std::make_unique<ConfigOptionStrings>(std::vector<std::string>{"a"}));
    for (const auto& vector : vectors) {
        EXPECT_TRUE(vector->deserialize("")) << vector->type();
        EXPECT_TRUE(vector->empty()) << vector->type();
        EXPECT_EQ(vector->serialize(), "") << vector->type();
    }
}

TEST(OptionText, NilItemsPassOnlyThroughNullableLists) {
    ConfigOptionIntsNullable nullable;
    ASSERT_TRUE(nullable.deserialize("1, nil ,3"));
    EXPECT_TRUE(nullable.is_nil(1));
    EXPECT_EQ(nullable.serialize(), "1,nil,3");
    EXPECT_EQ(nullable.serialize_items(), (std::vector<std::string>{"1", "nil", "3"}));

    ConfigOptionInts plain;
    // Nil in a plain list throws instead of returning false, and the 1 read before it stays in the
    // list.
    expect_throws_message([&] { plain.deserialize("1,nil,3"); },
                          "Deserializing nil into a non-nullable object");
    EXPECT_EQ(plain.values, (std::vector<int32_t>{1}));

    ConfigOptionPercentsNullable percents;
    ASSERT_TRUE(percents.deserialize("nil,50%"));
    // Nil is stored as this one quiet NaN. The bits are compared because a NaN is unequal even to
    // itself, so comparing the doubles could never succeed.
    EXPECT_EQ(std::bit_cast<uint64_t>(percents.values[0]), 0x7ff8000000000000ull);
    EXPECT_EQ(percents.serialize(), "nil,50%");
    ConfigOptionFloatsOrPercentsNullable float_or_percent;
    ASSERT_TRUE(float_or_percent.deserialize("nil,5%"));
    // Nil carries no percent sign, so its flag must be false even though the next item is a
    // percentage.
    EXPECT_FALSE(float_or_percent.values[0].percent);
    EXPECT_EQ(float_or_percent.serialize(), "nil,5%");

    struct Refused {
        std::unique_ptr<ConfigOption> option;
        const char* message;
    };
    // The first three hold a nil marker in a list that is not nullable: NaN for reals, 255 for
    // bools, nil_int for enumerations. The last is nullable, but that admits nil only, and
    // infinity still has no text.
    Refused refused[4];
    refused[0] = {std::make_unique<ConfigOptionFloats>(
                      std::vector<double>{1., std::numeric_limits<double>::quiet_NaN()}),
                  "Serializing NaN"};
    refused[1] = {std::make_unique<ConfigOptionBools>(std::vector<uint8_t>{255}),
                  "Serializing NaN"};
    refused[2] = {std::make_unique<ConfigOptionEnumsGeneric>(std::vector<int32_t>{nil_int}),
                  "Serializing NaN"};
    refused[3] = {std::make_unique<ConfigOptionPercentsNullable>(std::vector<double>{inf}),
                  "Serializing invalid number"};
    for (const Refused& r : refused) {
        expect_throws_message([&] { (void)r.option->serialize(); }, r.message);
        // Both writers must throw alike. The downcast is valid because all four options above are
        // list classes.
        expect_throws_message(
            [&] { (void)static_cast<const ConfigOptionVectorBase&>(*r.option).serialize_items(); },
            r.message);
    }
}

TEST(OptionText, EnumerationListsUseTheKeyMap) {
    ConfigOptionEnumsGenericNullable hops;
    // The argument is there only for its type, which selects the map. The list must have its map
    // before it can read or write keys.
    hops.keys_map = &enum_keys_map_of(ZHopType{});
    ASSERT_TRUE(hops.deserialize("Slope Lift, nil,Auto Lift"));
    EXPECT_EQ(hops.values, (std::vector<int32_t>{zhtSlope, nil_int, zhtAuto}));
    EXPECT_EQ(hops.serialize(), "Slope Lift,nil,Auto Lift");
    // Keys are matched with their case, so "slope lift" is unknown; reading stops there and only
    // Auto Lift is kept.
    EXPECT_FALSE(hops.deserialize("Auto Lift,slope lift,Spiral Lift"));
    EXPECT_EQ(hops.values, (std::vector<int32_t>{zhtAuto}));
    hops.values = {zhtNormal, 9};
    EXPECT_EQ(hops.serialize(), "Normal Lift,"); // a value without a key writes nothing

    ConfigOptionEnumsGeneric unmapped;
    EXPECT_FALSE(unmapped.deserialize("Auto Lift"));
}

TEST(OptionText, StringListsKeepRawItemsApartFromTheirText) {
    ConfigOptionStrings strings{"G28\nG1", "plain", ""};
    // Items are joined by semicolons, and the one with a line break is quoted and escaped. The
    // last semicolon stands before an empty third item, which must come back on reading, unlike
    // the comma at the end of a number list.
    EXPECT_EQ(strings.serialize(), "\"G28\\nG1\";plain;");
    // serialize_items gives the strings as they are, without quotes or escapes.
    EXPECT_EQ(strings.serialize_items(), strings.values);
    ConfigOptionStrings back{"dropped"};
    ASSERT_TRUE(back.deserialize(strings.serialize()));
    EXPECT_EQ(back.values, strings.values);
    EXPECT_TRUE(back.deserialize("x", true));
    EXPECT_EQ(back.values.size(), 4u);
    // A quote that is never closed fails the read.
    EXPECT_FALSE(back.deserialize("\"open"));
}

// One bool list text with the fallback it is read under; values is what the list holds afterwards,
// also when the read fails.
struct BoolCase {
    const char* text;
    BoolFallback fallback;
    BoolsReadResult result;
    std::vector<uint8_t> values;
};

TEST(OptionText, BoolListFallbackMatrix) {
    // bfNone takes only 0, 1 and nil. bfWord turns a keyword-like item into 1 for "enabled" or
    // "on" in any case and into 0 otherwise, so even "true" gives 0. bfTrue turns each such item
    // into 1, so "yes,no" gives 1,1. Items that are not keyword-like, such as "_x", "7up" or "2",
    // fail under any fallback. Nil is stored as 255.
    const BoolCase cases[] = {
        {" 1 , 0 ", bfNone, brLoaded, {1, 0}}, {"1,true", bfNone, brFailed, {1}},
        {"true", bfWord, brSubstituted, {0}},  {"Enabled,on,ON", bfWord, brSubstituted, {1, 1, 1}},
        {"yes", bfWord, brSubstituted, {0}},   {"yes,no", bfTrue, brSubstituted, {1, 1}},
        {"1,_x", bfWord, brFailed, {1}},       {"7up", bfTrue, brFailed, {}},
        {"1,2", bfTrue, brFailed, {1}},        {"nil,1", bfNone, brLoaded, {255, 1}},
    };
    for (const BoolCase& c : cases) {
        SCOPED_TRACE(c.text);
        ConfigOptionBoolsNullable bools;
        EXPECT_EQ(bools.read_with_fallback(c.text, false, c.fallback), c.result);
        EXPECT_EQ(bools.values, c.values);
    }
    ConfigOptionBools plain;
    EXPECT_TRUE(plain.deserialize("1,0"));
    // deserialize applies no fallback, so a word fails the read here.
    EXPECT_FALSE(plain.deserialize("1,on"));
    // "nil" looks like a keyword but must not be replaced by one: under bfWord it would silently
    // become 0.
    expect_throws_message([&] { plain.read_with_fallback("1,nil", false, bfWord); },
                          "Deserializing nil into a non-nullable object");
    EXPECT_EQ(plain.values, (std::vector<uint8_t>{1}));
    // 255 is nil, and any other value except 0 is written as 1, so 7 gives "1".
    EXPECT_EQ(ConfigOptionBoolsNullable(std::vector<uint8_t>{1, 255, 0, 7}).serialize(),
              "1,nil,0,1");
}

TEST(OptionText, BoolWordsAndKeywords) {
    const std::string letters64(64, 'a');
    // Blanks around the text are ignored, the first character must be a letter, and digits, "-"
    // and "_" may follow. The length limit is 64: one more letter is refused.
    const std::pair<std::string, bool> keywords[] = {
        {letters64, true}, {letters64 + "a", false}, {"", false},
        {" \t ", false},   {" a-b_9 ", true},        {"9a", false},
        {"_a", false},     {"a.b", false},
    };
    for (const auto& [text, expected] : keywords)
        EXPECT_EQ(is_keyword_like(text), expected) << text;
    // Only "enabled" and "on" count as true, in any case and with blanks around them, but as whole
    // words: "onn" does not match. "1" is no word; the list reader handles digits itself.
    const std::pair<const char*, bool> words[] = {
        {"enabled", true}, {" ENABLED ", true}, {"On", true},   {"true", false},
        {"yes", false},    {"1", false},        {"onn", false}, {"", false},
    };
    for (const auto& [text, expected] : words)
        EXPECT_EQ(parse_bool_word(text), expected) << text;
}

} // namespace
} // namespace Plyvex
