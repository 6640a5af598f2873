/*
 * Checks the list options: growing, assigning, comparing, hashing, nil items and overrides. Much
 * of the behaviour rests on one rule: where an item is missing, the first item of the list stands
 * in for it, and an empty list has nothing to offer. Nullable classes share the type code of their
 * plain counterparts but treat nil items differently in comparisons and overrides. Several tests
 * also look at the target after an exception, because some operations leave it partly changed and
 * others untouched. Scaling of points to integer coordinates is covered at the end.
 */
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/config/ScaledPoints.hpp"
#include "engine/config/options/ConfigOptionEnum.hpp"
#include "engine/config/tests/ConfigErrorMatchers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Plyvex {
namespace {

// Doubles as the nil marker for real items, so results that contain it cannot be compared with a
// plain vector ==.
const double nan = std::numeric_limits<double>::quiet_NaN();

using Doubles = std::vector<double>;
using Ints = std::vector<int32_t>;

// Growing {1.5, 2.5} to four items appends 1.5 twice, repeating the first item and not the last.
// Shrinking just drops the tail.
TEST(ConfigOptionVectors, ResizeCopiesTheFirstItemOrTheDefault) {
    ConfigOptionFloats floats{1.5, 2.5};
    floats.resize(4);
    EXPECT_EQ(floats.values, (Doubles{1.5, 2.5, 1.5, 1.5}));
    floats.resize(1);
    EXPECT_EQ(floats.values, (Doubles{1.5}));
    floats.resize(0);
    EXPECT_TRUE(floats.empty());

    ConfigOptionFloats from_scalar;
    const ConfigOptionFloat scalar(0.4);
    from_scalar.resize(3, &scalar);
    EXPECT_EQ(from_scalar.values, (Doubles{0.4, 0.4, 0.4}));

    // A default vector contributes its first item only, so {7, 8} fills the list with 7, 7.
    ConfigOptionInts from_vector;
    const ConfigOptionInts default_ints{7, 8};
    from_vector.resize(2, &default_ints);
    EXPECT_EQ(from_vector.values, (Ints{7, 7}));
}

// An empty list has no item to repeat, so growing it depends on the default: none, one of another
// type and an empty vector are each refused with their own message, and the list stays empty.
TEST(ConfigOptionVectors, ResizeOfAnEmptyListNeedsAUsableDefault) {
    ConfigOptionFloats floats;
    const ConfigOptionInt integer(1);
    const ConfigOptionFloats no_items;
    expect_throws_message([&] { floats.resize(3); },
                          "ConfigOptionVector::resize(): No default value provided.");
    expect_throws_message([&] { floats.resize(3, &integer); },
                          "ConfigOptionVector::resize(): Extending with an incompatible type.");
    expect_throws_message(
        [&] { floats.resize(3, &no_items); },
        "ConfigOptionVector::resize(): The default vector holds no item to extend with.");
    EXPECT_TRUE(floats.empty());
    floats.resize(0); // nothing to fill, no default needed
}

TEST(ConfigOptionVectors, SetAtGrowsWithTheFirstItem) {
    ConfigOptionInts ints{1, 2};
    // The arguments are the source, the target index and the source index. Index 5 first grows {1,
    // 2} to six items by repeating 1, then source index 7 falls back to 9.
    ints.set_at(ConfigOptionInts{9, 10}, 5, 7); // j past rhs's end: rhs's first item
    EXPECT_EQ(ints.values, (Ints{1, 2, 1, 1, 1, 9}));
    // A single value has no items to choose from, so it is used whatever the source index.
    ints.set_at(ConfigOptionInt(4), 1, 0);
    EXPECT_EQ(ints.values, (Ints{1, 4, 1, 1, 1, 9}));
    ints.set_at(ConfigOptionInts{9, 10}, 0, 1);
    EXPECT_EQ(ints.values[0], 10);

    // The list grows before rhs is looked at.
    ConfigOptionInts grown{3};
    expect_throws_message([&] { grown.set_at(ConfigOptionFloat(1.), 2, 0); },
                          "ConfigOptionVector::set_at(): Assigning an incompatible type");
    // The failed call still leaves the list at three items; a caller that catches the error must
    // not assume it is unchanged.
    EXPECT_EQ(grown.values, (Ints{3, 3, 3}));
    expect_throws_message([&] { grown.set_at(ConfigOptionInts(), 0, 0); },
                          "ConfigOptionVector::set_at(): Assigning from an empty vector");

    // Growth needs a first item to copy, so even index 0 cannot be set on an empty list.
    ConfigOptionInts empty;
    expect_throws_message(
        [&] { empty.set_at(ConfigOptionInt(1), 0, 0); },
        "ConfigOptionVector::set_at(): No first item to extend an empty vector with");
    EXPECT_TRUE(empty.empty());
}

TEST(ConfigOptionVectors, SetFromListTakesOneItemPerOption) {
    ConfigOptionFloats floats{9.};
    const ConfigOptionFloat scalar(0.2);
    const ConfigOptionFloats vector{0.3, 0.5};
    // The old 9 is discarded, the scalar gives 0.2 and the vector only its first item 0.3; its 0.5
    // is not used.
    floats.set({&scalar, &vector});
    EXPECT_EQ(floats.values, (Doubles{0.2, 0.3}));

    const ConfigOptionFloats no_items;
    expect_throws_message(
        [&] {
            floats.set({&scalar, &no_items});
        },
        "ConfigOptionVector::set(): Assigning from an empty vector");
    EXPECT_EQ(floats.values, (Doubles{0.2})); // taken before the failing entry

    const ConfigOptionPercent percent(1.);
    expect_throws_message([&] { floats.set({&percent}); },
                          "ConfigOptionVector::set():: Assigning an incompatible type");

    // A typed enumeration is accepted by the generic list, which stores its number, here 3.
    ConfigOptionEnumsGeneric enums;
    const ConfigOptionEnum<SeamPosition> seam(spRandom);
    enums.set({&seam});
    EXPECT_EQ(enums.values, (Ints{3}));
}

TEST(ConfigOptionVectors, SetFromOneOptionNeedsTheSameCode) {
    ConfigOptionFloats floats{1.};
    // Plain and nullable lists share a type code, so this passes and the NaN lands in the plain
    // list. Only the size is checked because NaN would not compare equal.
    floats.set(ConfigOptionFloatsNullable{nan, 2.});
    EXPECT_EQ(floats.size(), 2u);
    expect_throws_message([&] { floats.set(ConfigOptionPercents{1.}); },
                          "ConfigOptionVector: Assigning an incompatible type");

    const EnumKeysMap& brims = ConfigOptionEnum<BrimType>::enum_keys_map();
    const EnumKeysMap& seams = ConfigOptionEnum<SeamPosition>::enum_keys_map();
    ConfigOptionEnumsGeneric enums;
    enums.keys_map = &brims;
    ConfigOptionEnumsGeneric other{2, 3};
    other.keys_map = &seams;
    // The numbers are copied but the target keeps its own key map, so 2 and 3 now stand for brim
    // names and no longer for seam names.
    enums.set(other);
    EXPECT_EQ(enums.values, (Ints{2, 3}));
    EXPECT_EQ(enums.keys_map, &brims);

    // Same code, other class: refused rather than read as the wrong class.
    expect_throws_message([&] { enums.set(ConfigOptionEnumsGenericNullable{1}); },
                          "ConfigOptionEnumGeneric: Assigning an incompatible type");
    expect_throws_message([&] { enums.set(ConfigOptionInts{1}); },
                          "ConfigOptionEnumGeneric: Assigning an incompatible type");
    // Both refusals must come before the first write.
    EXPECT_EQ(enums.values, (Ints{2, 3}));
}

TEST(ConfigOptionVectors, EqualityByFamily) {
    // Plain lists follow ordinary floating-point equality, so a NaN item makes a list differ from
    // its clone. The nullable lists below treat two nil items as equal, and for float-or-percent
    // items the percent flag of a nil no longer counts.
    const ConfigOptionFloats plain{nan, 1.};
    EXPECT_FALSE(plain == *plain.clone());
    EXPECT_TRUE((ConfigOptionFloatsNullable{nan, 1.} == ConfigOptionFloatsNullable{nan, 1.}));
    EXPECT_TRUE((ConfigOptionFloatsOrPercentsNullable{{nan, true}} ==
                 ConfigOptionFloatsOrPercentsNullable{{nan, false}}));
    EXPECT_FALSE(
        (ConfigOptionFloatsOrPercents{{1., true}} == ConfigOptionFloatsOrPercents{{1., false}}));
    EXPECT_FALSE((ConfigOptionInts{1} == ConfigOptionInts{1, 1}));
    // 255 marks a nil byte item. It has to be passed as a byte vector, since a bool could not hold
    // it.
    EXPECT_TRUE((ConfigOptionBoolsNullable{std::vector<uint8_t>{255}} ==
                 ConfigOptionBoolsNullable{std::vector<uint8_t>{255}}));

    ConfigOptionEnumsGeneric brims{1};
    brims.keys_map = &ConfigOptionEnum<BrimType>::enum_keys_map();
    EXPECT_TRUE(brims == ConfigOptionEnumsGeneric{1}); // key maps are not compared

    expect_throws_message([] { (void)(ConfigOptionInts{1} == ConfigOptionEnumsGeneric{1}); },
                          "ConfigOptionVector: Comparing incompatible types");
    expect_throws_message([] { (void)(ConfigOptionFloats{1.} == ConfigOptionPercents{1.}); },
                          "ConfigOptionFloatsTempl: Comparing incompatible types");
    expect_throws_message([] { (void)(ConfigOptionFloatsOrPercents{} == ConfigOptionFloats{}); },
                          "ConfigOptionFloatsOrPercentsTempl: Comparing incompatible types");
}

TEST(ConfigOptionVectors, HashFoldsTheItems) {
    // Folding starts from zero, so a list without items hashes to 0.
    EXPECT_EQ(ConfigOptionInts().hash(), 0u);
    EXPECT_EQ((ConfigOptionInts{1, 2}).hash(), 0x7c68d79194860a70ull);
    EXPECT_EQ((ConfigOptionFloats{-0.0}).hash(), (ConfigOptionFloats{0.0}).hash());
    EXPECT_NE((ConfigOptionFloatsOrPercents{{50., true}}).hash(),
              (ConfigOptionFloatsOrPercents{{50., false}}).hash());
    // The fold depends on order, as equality does.
    EXPECT_NE((ConfigOptionInts{1, 2}).hash(), (ConfigOptionInts{2, 1}).hash());
    // A point item hashes like the single point option, folded into the list seed.
    EXPECT_EQ((ConfigOptionPoints{Eigen::Vector2d(1., 2.)}).hash(),
              hash_combine(0, ConfigOptionPoint(Eigen::Vector2d(1., 2.)).hash()));
}

// Nil is a reserved value of the item type: NaN for reals, the largest int32_t for integers, 255
// for bytes. Strings have none. For the types with a marker, a list is nil when each item is,
// which makes an empty float list nil too.
TEST(ConfigOptionVectors, NilMarkersBelongToTheItemType) {
    EXPECT_TRUE(ConfigOptionFloats().is_nil());
    EXPECT_FALSE((ConfigOptionFloatsNullable{nan, 0.2}).is_nil());
    EXPECT_TRUE((ConfigOptionFloatsNullable{nan, nan}).is_nil());
    EXPECT_TRUE((ConfigOptionInts{std::numeric_limits<int32_t>::max()}).is_nil());
    EXPECT_TRUE((ConfigOptionBools(std::vector<uint8_t>{255})).is_nil(0));
    EXPECT_FALSE(ConfigOptionStrings().is_nil());
    EXPECT_FALSE((ConfigOptionStrings{""}).is_nil(0));

    const ConfigOptionFloatsNullable two{nan, 0.2};
    EXPECT_TRUE(two.is_nil(0));
    EXPECT_FALSE(two.is_nil(1));
    // Unlike get_at, an index past the end is an error here and does not fall back to the first
    // item.
    expect_throws_message([&] { (void)two.is_nil(2); },
                          "ConfigOptionVector::is_nil(): Index out of range");

    // Being nullable is a property of the class and not of the content: a plain list may hold a
    // marker, as above, and still answers false.
    EXPECT_TRUE(ConfigOptionFloatsNullable().nullable());
    EXPECT_TRUE(ConfigOptionPercentsNullable().nullable());
    EXPECT_TRUE(ConfigOptionFloatsOrPercentsNullable().nullable());
    EXPECT_TRUE(ConfigOptionIntsNullable().nullable());
    EXPECT_TRUE(ConfigOptionEnumsGenericNullable().nullable());
    EXPECT_TRUE(ConfigOptionBoolsNullable().nullable());
    EXPECT_FALSE(ConfigOptionFloats().nullable());
    EXPECT_FALSE(ConfigOptionEnumsGeneric().nullable());
    EXPECT_FALSE(ConfigOptionStrings().nullable());
    EXPECT_FALSE(ConfigOptionPoints().nullable());
}

// The two results are stored separately because they can disagree, as in the rows for an equal
// value and for an empty base.
struct OverrideCase {
    const char* name;
    Ints base;
    Ints rhs; // nil_int marks a nil item
    bool rhs_nullable;
    bool overriden;
    Ints applied;
    bool apply_result;
};

TEST(ConfigOptionVectors, OverridesByTable) {
    const int32_t nil = nil_int;
    // With a nullable right side the base takes its length, and a nil position gets the first base
    // item: {4, 5, 6} with two nils becomes {4, 4}, and {1, 2} with {nil, nil, 7} becomes {1, 1,
    // 7}. The return value says whether a non-nil item was taken, so it is false in the first
    // example although the base shrank. An empty base stays empty. A plain right side replaces the
    // whole list if it differs.
    const OverrideCase cases[] = {
        {"nil keeps, value replaces", {4, 4}, {nil, 6}, true, true, {4, 6}, true},
        {"all nil shrinks to rhs length", {4, 5, 6}, {nil, nil}, true, false, {4, 4}, false},
        {"item past the end", {1, 2}, {nil, nil, 7}, true, true, {1, 1, 7}, true},
        {"equal value still taken", {3}, {3}, true, false, {3}, true},
        {"empty base", {}, {1}, true, true, {}, false},
        {"plain rhs differs", {5}, {5, 6}, false, true, {5, 6}, true},
        {"plain rhs equal", {5, 6}, {5, 6}, false, false, {5, 6}, false},
    };
    for (const OverrideCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigOptionInts base(c.base);
        std::unique_ptr<ConfigOption> rhs;
        if (c.rhs_nullable)
            rhs = std::make_unique<ConfigOptionIntsNullable>(c.rhs);
        else
            rhs = std::make_unique<ConfigOptionInts>(c.rhs);
        // Has to run before apply_override, which changes the base it compares against.
        EXPECT_EQ(base.overriden_by(*rhs), c.overriden);
        EXPECT_EQ(base.apply_override(*rhs), c.apply_result);
        EXPECT_EQ(base.values, c.applied);
    }

    // Real items: a nil rhs item is NaN, differing items do not compare equal.
    ConfigOptionFloats floats{0.4, 0.4};
    // Position 0 is nil and keeps 0.4, position 1 replaces 0.4 with 0.6.
    const ConfigOptionFloatsNullable filament{nan, 0.6};
    EXPECT_TRUE(floats.overriden_by(filament));
    EXPECT_TRUE(floats.apply_override(filament));
    EXPECT_EQ(floats.values, (Doubles{0.4, 0.6}));
}

TEST(ConfigOptionVectors, OverridesRefuseNullableTargetsAndOtherCodes) {
    // A nullable list can act as the override but not as the target, even when both sides have the
    // same class.
    ConfigOptionIntsNullable nullable{1};
    expect_throws_message([&] { (void)nullable.overriden_by(ConfigOptionIntsNullable{1}); },
                          "Cannot override a nullable ConfigOption.");
    expect_throws_message([&] { (void)nullable.apply_override(ConfigOptionIntsNullable{1}); },
                          "Cannot override a nullable ConfigOption.");
    ConfigOptionFloats floats{1.};
    const ConfigOptionPercentsNullable percents{2.};
    expect_throws_message([&] { (void)floats.overriden_by(percents); },
                          "ConfigOptionVector.overriden_by() applied to different types.");
    expect_throws_message([&] { (void)floats.apply_override(percents); },
                          "ConfigOptionVector.apply_override() applied to different types.");
    // The type code is checked before any write, so the refused call leaves the list as it was.
    EXPECT_EQ(floats.values, (Doubles{1.}));
}

// Index 5 in a list of two gives item 0, so a short list serves any index. An empty list throws,
// whereas byte_flag_at answers false for one.
TEST(ConfigOptionVectors, GetAtFallsBackToTheFirstItem) {
    const ConfigOptionFloats floats{0.4, 0.6};
    EXPECT_EQ(floats.get_at(1), 0.6);
    EXPECT_EQ(floats.get_at(5), 0.4);
    expect_throws_message([] { (void)ConfigOptionFloats().get_at(0); },
                          "ConfigOptionVector::get_at(): The vector is empty");
}

TEST(ScaledPoints, TruncatesOrRoundsAndRefusesUnrepresentableCoordinates) {
    // The default cuts towards zero: 0.0000015 mm is 1.5 units and becomes 1, and its negative
    // becomes -1. Nearest, used below, takes 1.6 to 2 and 1.4 to 1, with negatives mirrored.
    const Points scaled = points_to_scaled({{0.0000015, -0.0000015}, {200., 0.25}});
    EXPECT_EQ(scaled, (Points{{1, -1}, {200000000, 250000}}));
    EXPECT_EQ(points_to_scaled({{0.0000016, -0.0000016}, {0.0000014, -0.0000014}},
                               ScaledRounding::Nearest),
              (Points{{2, -2}, {1, -1}}));
    // 3000 mm would be 3,000,000,000 units, above the int32_t limit of 2,147,483,647.
    expect_throws_message(
        [] {
            (void)points_to_scaled({{3000., 0.}});
        },
        "points_to_scaled(): Coordinate out of range");
    // NaN needs its own case: it compares false with both limits, so a test for being too small or
    // too large would let it through, and converting it to an integer is undefined.
    expect_throws_message(
        [] {
            (void)points_to_scaled({{0., nan}});
        },
        "points_to_scaled(): Coordinate out of range");
}

} // namespace
} // namespace Plyvex
