/*
 * Checks the configuration classes whose options are real members, alone and combined in
 * FullPrintConfig and SLAFullPrintConfig. Each class has a shared cache with its member map, key
 * list and default object, and most tests compare an instance with that cache or with
 * print_config_def. Six members have no definition in the table, so they are found by lookup and
 * copied with the object but are missing from the key list. Many checks here exist to keep that
 * distinction intact.
 */
#include "engine/config/static/ApplyConfigPart.hpp"
#include "engine/config/static/FullPrintConfig.hpp"
#include "engine/config/static/SLAFullPrintConfig.hpp"

#include <gtest/gtest.h>

#include <scrivo/KVLog.h>

#include <algorithm>

namespace Plyvex {
namespace {

// Every member key of class T, whether the table defines it or not.
template <class T>
std::vector<std::string> member_keys() {
    std::vector<std::string> keys;
    // The list from keys() leaves out members without a definition, so the names are read from the
    // member map instead.
    for (const auto& entry : T::cache().members)
        keys.push_back(entry.first);
    return keys;
}

// Takes the number of members and the number of keys separately, since they differ where a class
// has members without a definition. The first and last key are checked along with the sorted
// order.
template <class T>
void expect_counts(size_t members, size_t keys, const char* first, const char* last) {
    SCOPED_TRACE(typeid(T).name());
    EXPECT_EQ(T::cache().members.size(), members);
    const std::vector<std::string> listed = T().keys();
    // A wrong count, including an empty list, leaves this function before front and back are
    // called. The checks of the other classes still run.
    ASSERT_EQ(listed.size(), keys);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_EQ(listed.front(), first);
    EXPECT_EQ(listed.back(), last);
}

// The counts of the combined classes are the sums of their parts. FullPrintConfig has 242 + 102 +
// 100 = 444 members and 238 + 102 + 98 = 438 keys, and SLAFullPrintConfig has 25 + 1 + 38 + 12 =
// 76 of both. A new option therefore changes the line of its part and the line of each class that
// contains it.
TEST(StaticPrintConfigTest, MemberAndKeyCounts) {
    expect_counts<MachineEnvelopeConfig>(18, 18, "emit_machine_limits_to_gcode",
                                         "machine_min_travel_rate");
    expect_counts<GCodeConfig>(101, 99, "accel_to_decel_enable", "zkl_calib_mark_logo");
    expect_counts<PrintConfig>(242, 238, "accel_to_decel_enable", "zkl_calib_mark_logo");
    expect_counts<PrintObjectConfig>(102, 102, "bridge_acceleration", "xy_hole_compensation");
    expect_counts<PrintRegionConfig>(100, 98, "ai_infill", "wipe_speed");
    expect_counts<FullPrintConfig>(444, 438, "accel_to_decel_enable", "zkl_calib_mark_logo");
    expect_counts<SLAPrinterConfig>(25, 25, "absolute_correction", "slow_tilt_time");
    expect_counts<SLAPrintConfig>(1, 1, "filename_format", "filename_format");
    expect_counts<SLAPrintObjectConfig>(38, 38, "faded_layers", "supports_enable");
    expect_counts<SLAMaterialConfig>(12, 12, "bottle_cost", "material_print_speed");
    expect_counts<SLAFullPrintConfig>(76, 76, "absolute_correction", "supports_enable");
}

// A member's option class answers the type code of the key's definition; members
// without definition are exactly the six known ones.
template <class T>
void expect_member_types(std::vector<std::string>& undefined) {
    const T config;
    const ConfigDefinition& table = print_config_def();
    for (const std::string& key : member_keys<T>()) {
        const ConfigOption* option = config.get_option(key);
        // A missing option ends this helper for the class at hand, because its type is read next.
        ASSERT_NE(option, nullptr) << key;
        if (const ConfigOptionDefinition* def = table.get(key)) {
            EXPECT_EQ(option->type(), def->type) << key;
        } else if (std::find(undefined.begin(), undefined.end(), key) == undefined.end())
            undefined.push_back(key);
    }
}

TEST(StaticPrintConfigTest, MemberTypesMatchDefinitions) {
    // One list collects the names from both classes. The search before each insertion keeps a name
    // that occurs in both from being entered twice.
    std::vector<std::string> undefined;
    expect_member_types<FullPrintConfig>(undefined);
    expect_member_types<SLAFullPrintConfig>(undefined);
    std::sort(undefined.begin(), undefined.end());
    // Six names agree with the counts above: 444 members less 438 keys for FullPrintConfig, and
    // none for SLAFullPrintConfig.
    EXPECT_EQ(undefined,
              (std::vector<std::string>{"filament_colour_new", "ironing_direction",
                                        "thumbnail_size", "wall_infill_order",
                                        "wipe_tower_per_color_wipe", "zkl_bed_temperature_gcode"}));
}

// Compares each member of a newly built object with the cached default object, and with the table
// default where there is one. Members without a definition get only the first comparison.
template <class T>
void expect_defaults(const T& config) {
    SCOPED_TRACE(typeid(T).name());
    const ConfigDefinition& table = print_config_def();
    const T& defaults = *T::cache().defaults;
    for (const std::string& key : member_keys<T>()) {
        const ConfigOption& mine = *config.get_option(key);
        EXPECT_TRUE(mine == *defaults.get_option(key)) << key;
        const ConfigOptionDefinition* def = table.get(key);
        if (def != nullptr && def->default_value) {
            EXPECT_TRUE(mine == *def->default_value) << key;
        }
    }
}

TEST(StaticPrintConfigTest, DefaultConstructionTakesTableDefaults) {
    expect_defaults(FullPrintConfig());
    expect_defaults(PrintConfig());
    expect_defaults(PrintObjectConfig());
    expect_defaults(PrintRegionConfig());
    expect_defaults(GCodeConfig());
    expect_defaults(MachineEnvelopeConfig());
    expect_defaults(SLAFullPrintConfig());

    // The first four members below have no definition, so the table cannot supply their start
    // values. They must come out as empty, false or zero instead of being left uninitialised.
    const FullPrintConfig full;
    EXPECT_EQ(full.thumbnail_size.values.size(), 0u);
    EXPECT_FALSE(full.zkl_bed_temperature_gcode.value);
    EXPECT_EQ(full.wipe_tower_per_color_wipe.value, 0.);
    EXPECT_EQ(full.wall_infill_order.value, WallInfillOrder{});
    EXPECT_EQ(full.layer_height.value,
              print_config_def().get("layer_height")->default_value->getFloat());

    const SLAFullPrintConfig sla;
    EXPECT_EQ(sla.support_pillar_connection_mode.value, slapcmDynamic);
    EXPECT_EQ(sla.faded_layers.value, 10);
    EXPECT_EQ(sla.material_correction.values, (std::vector<double>{1., 1., 1.}));
    EXPECT_EQ(sla.material_print_speed.serialize(), "fast");
}

TEST(StaticPrintConfigTest, LookupFindsMembersAcrossParts) {
    FullPrintConfig full;
    // Comparing addresses shows that lookup returns the member of this very object, not a copy or
    // the shared default.
    EXPECT_EQ(full.get_option("layer_height"), &full.layer_height);
    EXPECT_EQ(full.get_option("wall_loops"), &full.wall_loops);
    EXPECT_EQ(full.get_option("nozzle_diameter"), &full.nozzle_diameter);
    EXPECT_EQ(full.get_option("emit_machine_limits_to_gcode"), &full.emit_machine_limits_to_gcode);
    // An unknown key gives null even when the second argument is true, and the key count below is
    // unchanged by the lookup.
    EXPECT_EQ(full.get_option("not_an_option", true), nullptr);
    EXPECT_EQ(full.keys().size(), 438u);

    PrintRegionConfig region;
    // A part answers only for its own members. The next check finds wall_infill_order although it
    // has no definition, because lookup goes by member and not by key list.
    EXPECT_EQ(region.get_option("layer_height"), nullptr);
    EXPECT_EQ(region.get_option("wall_infill_order"), &region.wall_infill_order);
    PrintObjectConfig object;
    EXPECT_EQ(object.get_option("sparse_infill_pattern"), nullptr);
    SLAMaterialConfig material;
    EXPECT_EQ(material.get_option("material_colour"), nullptr);
    SLAFullPrintConfig sla;
    EXPECT_EQ(sla.get_option("filename_format"), &sla.filename_format);

    PrintConfig print;
    // Seen through a reference to a part, the object still answers as the PrintConfig it is: the
    // key list is that of PrintConfig, and nozzle_diameter is found although it lies outside the
    // GCodeConfig part.
    const GCodeConfig& gcode_part = print;
    const MachineEnvelopeConfig& machine_part = print;
    EXPECT_EQ(&gcode_part.cached_keys(), &print.cached_keys());
    EXPECT_EQ(&machine_part.cached_keys(), &PrintConfig::cache().key_list);
    EXPECT_EQ(gcode_part.get_option("nozzle_diameter"), &print.nozzle_diameter);
    EXPECT_EQ(print.get_option("machine_max_jerk_e"), &print.machine_max_jerk_e);
}

TEST(StaticPrintConfigTest, CopiesAreMemberWise) {
    PrintConfig print;
    print.nozzle_diameter.values = {0.6, 0.8};
    print.z_offset.value = 0.25;
    GCodeConfig gcode;
    gcode.retraction_length.values = {3.5};
    gcode.thumbnail_size.values = {Eigen::Vector2d(9, 9)};
    // Assigning through the part reference replaces only the members of GCodeConfig. The
    // retraction length becomes 3.5, while nozzle_diameter and z_offset keep their values. The
    // thumbnail_size member has no key but is copied too, because copying does not go through the
    // key list.
    static_cast<GCodeConfig&>(print) = gcode;
    EXPECT_EQ(print.retraction_length.values, (std::vector<double>{3.5}));
    EXPECT_EQ(print.thumbnail_size.values.size(), 1u);
    EXPECT_EQ(print.nozzle_diameter.values, (std::vector<double>{0.6, 0.8}));
    EXPECT_EQ(print.z_offset.value, 0.25);

    // Both members set here lack a definition, so a copy made by walking the keys would lose them.
    PrintRegionConfig region;
    region.wall_infill_order.value = static_cast<WallInfillOrder>(2);
    region.ironing_direction.value = 30;
    const PrintRegionConfig copy = region;
    EXPECT_EQ(copy.wall_infill_order.value, region.wall_infill_order.value);
    EXPECT_EQ(copy.ironing_direction.value, 30.);
    // Assigning an object to itself must leave its values in place.
    region = *&region;
    EXPECT_EQ(region.ironing_direction.value, 30.);
}

TEST(StaticPrintConfigTest, ApplyingAPartEqualsApplyingItsKeys) {
    PrintRegionConfig region;
    EXPECT_TRUE(region.set_from_text("wall_loops", "5"));
    EXPECT_TRUE(region.set_from_text("sparse_infill_density", "35%"));
    EXPECT_TRUE(region.set_from_text("sparse_infill_pattern", "gyroid"));
    // Members without a key are not applied by key.
    region.wall_infill_order.value = static_cast<WallInfillOrder>(2);
    region.ironing_direction.value = 30;
    FullPrintConfig by_part, by_keys;
    // Applies the same region once as a part and once key by key; both targets start from defaults
    // and must end up equal.
    apply_config_part<PrintRegionConfig>(by_part, region);
    by_keys.apply_listed_keys(region, region.cached_keys());
    // All 444 members are compared, so a change outside the region part or in a member without a
    // key would show as well.
    for (const std::string& key : member_keys<FullPrintConfig>())
        EXPECT_EQ(by_part.get_option(key)->serialize(), by_keys.get_option(key)->serialize())
            << key;
    EXPECT_EQ(by_part.wall_loops.value, 5);
    EXPECT_EQ(by_part.sparse_infill_pattern.serialize(), "gyroid");
    // The 30 set in the region does not arrive, since ironing_direction has no key; the target
    // keeps its default.
    EXPECT_EQ(by_part.ironing_direction.value, FullPrintConfig().ironing_direction.value);

    // A whole configuration handed over as its region part brings every key it has.
    FullPrintConfig full;
    EXPECT_TRUE(full.set_from_text("layer_height", "0.12"));
    EXPECT_TRUE(full.set_from_text("wall_loops", "7"));
    FullPrintConfig target;
    // The template argument names the region part, but the object passed is a FullPrintConfig and
    // its own key list decides. That is why layer_height arrives as 0.12 although
    // PrintRegionConfig has no such member.
    apply_config_part<PrintRegionConfig>(target, full);
    EXPECT_EQ(target.layer_height.value, 0.12);
    EXPECT_EQ(target.wall_loops.value, 7);

    // A part whose members all have keys is copied whole.
    PrintObjectConfig object;
    EXPECT_TRUE(object.set_from_text("layer_height", "0.16"));
    // Now only the object part is handed over: layer_height goes from 0.12 to 0.16, while
    // wall_loops, a region member, keeps the 7 from the step before.
    apply_config_part<PrintObjectConfig>(target, object);
    EXPECT_EQ(target.layer_height.value, 0.16);
    EXPECT_EQ(target.wall_loops.value, 7);
}

TEST(StaticPrintConfigTest, SetsFromTextAndWritesEnumerationLists) {
    FullPrintConfig full;
    EXPECT_TRUE(full.set_from_text("layer_height", "0.12"));
    EXPECT_EQ(full.layer_height.value, 0.12);
    // The table defines display_width, but FullPrintConfig has no such member. Setting it must
    // throw and not be ignored.
    EXPECT_THROW(full.set_from_text("display_width", "5"), UnknownOptionException);
    // The key map comes with the member, so the list reads and writes keys.
    EXPECT_TRUE(full.set_from_text("z_hop_types", "Spiral Lift,Normal Lift"));
    // The list stores numbers in the order of the text, and serializing turns them back into the
    // same keys.
    EXPECT_EQ(full.z_hop_types.values, (std::vector<int32_t>{zhtSpiral, zhtNormal}));
    EXPECT_EQ(full.serialize_option("z_hop_types"), "Spiral Lift,Normal Lift");
    EXPECT_FALSE(full.overhang_fan_threshold.serialize().empty());
    // Serialized from a copy, so whatever a member needs to write its text must survive copying.
    EXPECT_FALSE(FullPrintConfig(full).retract_lift_enforce.serialize().empty());
}

TEST(StaticPrintConfigTest, RepeatedInitialisationChangesNothing) {
    // The address is taken before initialisation runs again. Finding the same address afterwards
    // means the cache was not rebuilt, so references to the key list held elsewhere remain valid.
    const std::vector<std::string>* keys = &PrintConfig::cache().key_list;
    // The capture has to exist before the call in order to receive its log line. Exactly one line
    // is expected, so a second message would fail the test.
    const scrivo::ScopedCapture capture;
    EXPECT_EQ(init_static_print_configs(), 1);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].level, scrivo::Level::debug);
    EXPECT_EQ(capture.lines()[0].text, "Initializing StaticPrintConfigs");
    EXPECT_EQ(keys, &PrintConfig::cache().key_list);
    EXPECT_EQ(keys->size(), 238u);
}

} // namespace
} // namespace Plyvex
