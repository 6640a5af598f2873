/*
 * Checks that the text keys of each listed enumeration and its integer values map onto each other
 * in both directions. Two helpers walk a key map, read each key into an option and write it back,
 * one for typed single options and one for generic lists. Further tests cover values without a
 * key, values outside the name list and text that differs from a key only slightly.
 */
#include "engine/config/options/ConfigOptionEnum.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// Goes through the map from key to value and compares it with the name list, which runs from value
// to key. The expected count catches a key that was added or lost, which the loop alone would not
// notice.
template <typename E>
void expect_every_key_round_trips(size_t key_count) {
    SCOPED_TRACE(typeid(E).name());
    const EnumKeysMap& keys = ConfigOptionEnum<E>::enum_keys_map();
    EXPECT_EQ(keys.size(), key_count);
    for (const auto& [key, value] : keys) {
        ConfigOptionEnum<E> option;
        // ASSERT returns from this helper only, so the enumerations that follow are still checked.
        ASSERT_TRUE(option.deserialize(key)) << key;
        EXPECT_EQ(option.getInt(), value);
        EXPECT_EQ(option.serialize(), key);
        // The name list is indexed by the enum value itself. at() throws if the list is too short
        // or the value is negative, instead of reading past the end.
        EXPECT_EQ(ConfigOptionEnum<E>::enum_names().at(static_cast<size_t>(value)), key);
    }
}

void expect_generic_keys_round_trip(const EnumKeysMap& keys, size_t key_count) {
    EXPECT_EQ(keys.size(), key_count);
    ConfigOptionEnumsGeneric option;
    // The generic option has no enum type to take keys from, so the map has to be set before
    // anything is read. The option keeps just a pointer, so the map has to outlive it.
    option.keys_map = &keys;
    for (const auto& [key, value] : keys) {
        ASSERT_TRUE(option.deserialize(key)) << key;
        // The same option is reused for each key, so this also shows that reading replaces the
        // earlier value and does not append to it.
        ASSERT_EQ(option.values, std::vector<int32_t>{value});
        EXPECT_EQ(option.serialize(), key);
    }
}

// The numbers are counts of keys, not of enum values, and have to change with the key maps.
TEST(EnumKeys, EveryValueOfEveryEnumerationRoundTrips) {
    expect_every_key_round_trips<AuthorizationType>(2);
    expect_every_key_round_trips<BedType>(5);
    expect_every_key_round_trips<BrimType>(6);
    expect_every_key_round_trips<CounterboreHoleBridgingOption>(3);
    expect_every_key_round_trips<DraftShield>(3);
    expect_every_key_round_trips<EnsureVerticalShellThickness>(4);
    expect_every_key_round_trips<FirstLayerSeq>(2);
    expect_every_key_round_trips<FuzzySkinType>(4);
    expect_every_key_round_trips<GCodeFlavor>(14);
    expect_every_key_round_trips<GCodeThumbnailsFormat>(6);
    expect_every_key_round_trips<GapFillTarget>(3);
    expect_every_key_round_trips<InfillPattern>(23);
    expect_every_key_round_trips<InternalBridgeFilter>(3);
    expect_every_key_round_trips<IroningType>(4);
    expect_every_key_round_trips<NozzleType>(4);
    expect_every_key_round_trips<PerimeterGeneratorType>(2);
    expect_every_key_round_trips<PrintHostType>(11);
    expect_every_key_round_trips<PrintOrder>(2);
    expect_every_key_round_trips<PrintSequence>(2);
    expect_every_key_round_trips<PrinterStructure>(5);
    expect_every_key_round_trips<PrinterTechnology>(2);
    expect_every_key_round_trips<SLADisplayOrientation>(2);
    expect_every_key_round_trips<SLAMaterialSpeed>(2);
    expect_every_key_round_trips<SLAPillarConnectionMode>(3);
    expect_every_key_round_trips<SeamPosition>(4);
    expect_every_key_round_trips<SeamScarfType>(3);
    expect_every_key_round_trips<SlicingMode>(3);
    expect_every_key_round_trips<SupportMaterialInterfacePattern>(5);
    expect_every_key_round_trips<SupportMaterialPattern>(10);
    expect_every_key_round_trips<SupportMaterialStyle>(7);
    expect_every_key_round_trips<SupportType>(4);
    expect_every_key_round_trips<TimelapseType>(2);
    expect_every_key_round_trips<WallDirection>(3);
    expect_every_key_round_trips<WallInfillOrder>(5);
    expect_every_key_round_trips<WallSequence>(3);
    expect_generic_keys_round_trip(enum_keys_map_of(OverhangFanThreshold{}), 6);
    expect_generic_keys_round_trip(enum_keys_map_of(RetractLiftEnforceType{}), 4);
    expect_generic_keys_round_trip(enum_keys_map_of(ZHopType{}), 4);
}

TEST(EnumKeys, NameListHasEmptyEntriesForValuesWithoutKey) {
    const EnumNames& names = ConfigOptionEnum<InfillPattern>::enum_names();
    // InfillPattern has 23 keys but 25 entries here, because the list runs up to the highest
    // value, 24, and values 18 and 19 have no key.
    ASSERT_EQ(names.size(), 25u);
    EXPECT_EQ(names[17], "supportcubic");
    EXPECT_EQ(names[18], "");
    EXPECT_EQ(names[19], "");
    EXPECT_EQ(names[20], "lightning");

    ConfigOptionEnum<InfillPattern> retired;
    // setInt takes a number without a key, and writing it gives empty text rather than an error.
    retired.setInt(18);
    EXPECT_EQ(retired.serialize(), "");
    // Values outside the name list write nothing rather than read past it.
    for (int32_t outside : {25, 1000, -1}) {
        // 25 is the first index past the end, and -1 tests the lower bound.
        retired.setInt(outside);
        EXPECT_EQ(retired.serialize(), "");
    }
}

TEST(EnumKeys, KeysAreExactAndCaseSensitive) {
    struct Case {
        // Lambdas without captures convert to this plain pointer, so options of different enum
        // types fit in one table. A capture would break the conversion.
        bool (*parse)(const char*);
        const char* text;
        bool ok;
    };
    auto first_layer = [](const char* t) {
        return ConfigOptionEnum<FirstLayerSeq>().deserialize(t);
    };
    auto interface = [](const char* t) {
        return ConfigOptionEnum<SupportMaterialInterfacePattern>().deserialize(t);
    };
    auto timelapse = [](const char* t) { return ConfigOptionEnum<TimelapseType>().deserialize(t); };
    auto ironing = [](const char* t) { return ConfigOptionEnum<IroningType>().deserialize(t); };
    // Spelling differs between enumerations: Auto is a key of one and auto of another. The
    // timelapse keys are the texts 0 and 1, so 10 is refused rather than read as a number or by
    // its first character.
    const Case cases[] = {
        {first_layer, "Auto", true},     {first_layer, "auto", false},
        {interface, "auto", true},       {interface, "Auto", false},
        {timelapse, "0", true},          {timelapse, "1", true},
        {timelapse, "10", false},        {ironing, "no ironing", true},
        {ironing, " no ironing", false}, {ironing, "Top surfaces", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parse(c.text), c.ok) << c.text;

    // Starting from a set value makes a failed read visible: it has to return false and leave
    // flsCustomize in place.
    ConfigOptionEnum<FirstLayerSeq> kept(flsCustomize);
    EXPECT_FALSE(kept.deserialize("auto"));
    EXPECT_EQ(kept.value, flsCustomize);
}

} // namespace
} // namespace Plyvex
