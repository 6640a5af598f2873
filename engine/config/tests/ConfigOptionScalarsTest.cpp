/*
 * Checks the single-value options: hashing, equality, assignment, typed getters, cloning and
 * overrides. Options meet through their common base class, so most checks are about what happens
 * when two type codes differ. Enumerations are the exception to the strict matching: typed and
 * generic ones exchange plain numbers, and the key map only matters for turning a number into
 * text. Refusals are compared by exact message, which also shows which class raised them.
 */
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionEnum.hpp"
#include "engine/config/tests/ConfigErrorMatchers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace Plyvex {
namespace {

// The expected values are literals, so a change in byte width, byte order or seed fails here even
// if equal options still hash alike.
TEST(ConfigOptionScalars, HashesFollowTheFixedByteFormulas) {
    EXPECT_EQ(ConfigOptionInt(0).hash(), 0x4d25767f9dce13f5ull); // four zero bytes
    EXPECT_EQ(ConfigOptionString().hash(), 0xcbf29ce484222325ull);
    EXPECT_EQ(ConfigOptionBool(true).hash(), 0xaf63bc4c8601b62cull);
    EXPECT_EQ(ConfigOptionFloat(1.5).hash(), 0xaa95e93229a27c80ull);
    EXPECT_EQ(ConfigOptionPoint(Eigen::Vector2d(1., 2.)).hash(), 0x3c104a3ad2a52c9cull);
    EXPECT_EQ(ConfigOptionFloatOrPercent(50., true).hash(), 0xa9832232b68e0dedull);
    // A byte-stored enumeration hashes one byte, a 32-bit one four.
    EXPECT_EQ(ConfigOptionEnum<GCodeFlavor>(gcfMarlinLegacy).hash(), hash_value(uint8_t(0)));
    EXPECT_EQ(ConfigOptionEnum<BrimType>(btAutoBrim).hash(), ConfigOptionInt(0).hash());
}

TEST(ConfigOptionScalars, RealEqualityFollowsIeee) {
    // The two zeros have different bytes but compare equal, so their hashes must agree as well.
    const ConfigOptionFloat zero(0.0), negative_zero(-0.0);
    EXPECT_TRUE(zero == negative_zero);
    EXPECT_EQ(zero.hash(), negative_zero.hash());

    const ConfigOptionFloat nan(std::numeric_limits<double>::quiet_NaN());
    // NaN differs from itself, so an option holding it is not even equal to its own clone.
    EXPECT_FALSE(nan == *nan.clone());

    // 50 and 50% are different values, and the percent flag takes part in both equality and hash.
    // getFloat ignores the flag and returns the bare 50 for both.
    const ConfigOptionFloatOrPercent absolute(50., false), relative(50., true);
    EXPECT_FALSE(absolute == relative);
    EXPECT_NE(absolute.hash(), relative.hash());
    EXPECT_EQ(absolute.getFloat(), 50.);
    EXPECT_EQ(relative.getFloat(), 50.);
}

TEST(ConfigOptionScalars, TypeCodesMustMatchExactly) {
    ConfigOptionFloat number(15.);
    ConfigOptionPercent percent(15.);
    ConfigOptionFloatOrPercent float_or_percent(15., true);
    ConfigOptionInt integer(1);
    ConfigOptionEnum<BrimType> brim(btNoBrim);
    ConfigOptionEnumGeneric generic(&ConfigOptionEnum<BrimType>::enum_keys_map(), 1);

    // Percent derives from Float, yet the codes differ.
    expect_throws_message([&] { (void)(number == percent); },
                          "ConfigOptionSingle: Comparing incompatible types");
    expect_throws_message([&] { number.set(percent); },
                          "ConfigOptionSingle: Assigning an incompatible type");
    expect_throws_message([&] { float_or_percent.set(percent); },
                          "ConfigOptionFloatOrPercent: Assigning an incompatible type");
    expect_throws_message([&] { (void)float_or_percent.overriden_by(number); },
                          "ConfigOptionFloatOrPercent: Comparing incompatible types");
    expect_throws_message([&] { brim.set(integer); },
                          "ConfigOptionEnum<T>: Assigning an incompatible type");
    expect_throws_message([&] { (void)(brim == integer); },
                          "ConfigOptionEnum<T>: Comparing incompatible types");
    expect_throws_message([&] { generic.set(integer); },
                          "ConfigOptionEnumGeneric: Assigning an incompatible type");
    expect_throws_message([&] { (void)(generic == integer); },
                          "ConfigOptionEnumGeneric: Comparing incompatible types");
    EXPECT_EQ(number.getFloat(), 15.);
    // btNoBrim is 5 and `integer` holds 1, so a set that copied before checking the type would
    // show here.
    EXPECT_EQ(brim.value, btNoBrim);
}

// Enumerations of different C++ types share one type code, so spRear equals dsEnabled because both
// are 2. Callers cannot rely on equality to tell them apart.
TEST(ConfigOptionScalars, EnumerationsMeetByNumberOnly) {
    const ConfigOptionEnum<SeamPosition> seam(spRear);             // 2
    const ConfigOptionEnum<DraftShield> shield(dsEnabled);         // 2
    const ConfigOptionEnum<GCodeFlavor> flavor(gcfRepRapFirmware); // 2, one byte
    EXPECT_TRUE(seam == shield);
    EXPECT_TRUE(flavor == seam);

    // Copied without checking the number against the enumeration.
    ConfigOptionEnum<BrimType> brim;
    brim.set(ConfigOptionEnumGeneric(nullptr, 77));
    EXPECT_EQ(brim.getInt(), 77);

    ConfigOptionEnumGeneric generic(&ConfigOptionEnum<BrimType>::enum_keys_map(), 0);
    // Only the number is taken over. The target keeps its own key map, so 2 will be written with
    // the names of the target's enumeration.
    generic.set(seam);
    EXPECT_EQ(generic.value, 2);
    EXPECT_EQ(generic.keys_map, &ConfigOptionEnum<BrimType>::enum_keys_map());

    ConfigOptionEnum<GCodeFlavor> byte_stored;
    // The enumeration is stored in one byte, so 300 is cut to 300 - 256 = 44. The comparison below
    // cuts the other side's 300 in the same way and therefore holds.
    byte_stored.setInt(300);
    EXPECT_EQ(byte_stored.getInt(), 44);
    EXPECT_TRUE(byte_stored == ConfigOptionEnumGeneric(nullptr, 300));
}

// There is no conversion between types: setInt(2) on a float option throws although a float could
// hold 2. Code that handles options of unknown type has to look at the type code first.
TEST(ConfigOptionScalars, GettersOfOtherTypesThrow) {
    const ConfigOptionBool flag(true);
    ConfigOptionInt integer(3);
    ConfigOptionFloat number(1.);
    const ConfigOptionString text("abc");
    expect_throws_message<BadOptionTypeException>(
        [&] { (void)flag.getInt(); }, "Calling ConfigOption::getInt on a non-int ConfigOption");
    expect_throws_message<BadOptionTypeException>(
        [&] { (void)integer.getBool(); },
        "Calling ConfigOption::getBool on a non-boolean ConfigOption");
    expect_throws_message<BadOptionTypeException>(
        [&] { (void)text.getFloat(); },
        "Calling ConfigOption::getFloat on a non-float ConfigOption");
    expect_throws_message<BadOptionTypeException>(
        [&] { number.setInt(2); }, "Calling ConfigOption::setInt on a non-int ConfigOption");
    integer.setInt(-5);
    EXPECT_EQ(integer.getInt(), -5);
}

TEST(ConfigOptionScalars, CloneKeepsClassAndKeyMap) {
    const ConfigOptionFloatOrPercent float_or_percent(12.5, true);
    const auto copy = float_or_percent.clone();
    EXPECT_EQ(copy->type(), coFloatOrPercent);
    EXPECT_TRUE(*copy == float_or_percent);

    // The clone shares the original's key map by address. Had it been lost, 5 could not be written
    // as "no_brim".
    const ConfigOptionEnumGeneric generic(&ConfigOptionEnum<BrimType>::enum_keys_map(), 5);
    const auto generic_copy = generic.clone();
    EXPECT_EQ(static_cast<const ConfigOptionEnumGeneric&>(*generic_copy).keys_map,
              generic.keys_map);
    EXPECT_EQ(generic_copy->serialize(), "no_brim");
}

// overriden_by only reports whether the values differ; apply_override also writes and reports
// whether it changed something. An equal value gives false from both, while 2 over 1 gives true
// from both and leaves 2.
TEST(ConfigOptionScalars, OverridesCompareAndTakeTheValue) {
    ConfigOptionInt integer(1);
    EXPECT_FALSE(integer.overriden_by(ConfigOptionInt(1)));
    EXPECT_FALSE(integer.apply_override(ConfigOptionInt(1)));
    EXPECT_TRUE(integer.overriden_by(ConfigOptionInt(2)));
    EXPECT_TRUE(integer.apply_override(ConfigOptionInt(2)));
    EXPECT_EQ(integer.value, 2);
    EXPECT_FALSE(integer.nullable());
    EXPECT_FALSE(integer.is_nil());
}

} // namespace
} // namespace Plyvex
