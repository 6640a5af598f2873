/*
 * Gives region settings a hash, an equality and an order, and lays object or volume settings over
 * them. The first three expand the same member list, so a key added to that list takes part in all
 * of them at once.
 */
#include "engine/print/RegionConfigIdentity.hpp"

#include "engine/config/options/OptionHash.hpp"

#include <array>
#include <cmath>
#include <string>

namespace Plyvex {
namespace {

// -1, 0 or 1; `unordered` when a NaN is met.
enum class Order { Less, Equal, Greater, Unordered };

template <class T>
Order compare_values(const T& a, const T& b) {
    // NaN would fail both `<` tests below and pass as equal. As Unordered it makes a config
    // neither equal to nor less than another, itself included.
    if constexpr (std::is_floating_point_v<T>)
        if (std::isnan(a) || std::isnan(b))
            return Order::Unordered;
    if (a < b)
        return Order::Less;
    if (b < a)
        return Order::Greater;
    return Order::Equal;
}

// The flag breaks ties, so 50 and 50% stay distinct.
Order compare_options(const ConfigOptionFloatOrPercent& a, const ConfigOptionFloatOrPercent& b) {
    const Order order = compare_values(a.value, b.value);
    return order == Order::Equal ? compare_values(a.percent, b.percent) : order;
}

template <class Option>
Order compare_options(const Option& a, const Option& b) {
    if constexpr (std::is_enum_v<decltype(a.value)>)
        return compare_values(int32_t(a.value), int32_t(b.value));
    else
        return compare_values(a.value, b.value);
}

// The order of the first option that is not equal, or Equal.
Order compare_configs(const PrintRegionConfig& a, const PrintRegionConfig& b) {
    // The macro expands to one guarded comparison per member, so the first difference in list
    // order decides and later members are not compared.
    Order order = Order::Equal;
#define PLYVEX_COMPARE_MEMBER(Type, key)                                                           \
    if (order == Order::Equal)                                                                     \
        order = compare_options(a.key, b.key);
    PLYVEX_PRINT_REGION_CONFIG_MEMBERS(PLYVEX_COMPARE_MEMBER)
#undef PLYVEX_COMPARE_MEMBER
    return order;
}

} // namespace

uint64_t region_config_hash(const PrintRegionConfig& config) {
    uint64_t seed = 0;
#define PLYVEX_HASH_MEMBER(Type, key) seed = hash_combine(seed, config.key.hash());
    PLYVEX_PRINT_REGION_CONFIG_MEMBERS(PLYVEX_HASH_MEMBER)
#undef PLYVEX_HASH_MEMBER
    return seed;
}

bool region_config_equal(const PrintRegionConfig& a, const PrintRegionConfig& b) {
    return compare_configs(a, b) == Order::Equal;
}

bool region_config_less(const PrintRegionConfig& a, const PrintRegionConfig& b) {
    return compare_configs(a, b) == Order::Less;
}

// "extruder" is applied first and the specific keys after it, whatever their order in `settings`.
// With extruder 2, wall_filament 3 and solid_infill_filament 0, walls use 3 while both infills use
// 2.
void apply_to_region_config(PrintRegionConfig& config, const DynamicPrintConfig& settings) {
    static const std::array<std::string, 3> filament_keys{"sparse_infill_filament",
                                                          "solid_infill_filament", "wall_filament"};
    const auto is_filament_key = [](const std::string& key) {
        return key == filament_keys[0] || key == filament_keys[1] || key == filament_keys[2];
    };
    if (const ConfigOption* extruder = settings.get_option("extruder");
        extruder && extruder->type() == coInt && extruder->getInt() != 0)
        for (const std::string& key : filament_keys)
            config.get_option(key, false)->setInt(extruder->getInt());
    for (const std::string& key : settings.keys()) {
        if (key == "extruder")
            continue;
        ConfigOption* option = config.get_option(key, false);
        // Settings may hold keys that a region does not have; these are passed over.
        if (!option)
            continue;
        const ConfigOption& value = *settings.get_option(key);
        if (!is_filament_key(key))
            option->set(value);
        else if (value.getInt() > 0)
            option->setInt(value.getInt());
    }
}

} // namespace Plyvex
