#pragma once

// Keyed comparisons: one named member of a baseline object against one value
// of the entity, one form per value kind. Each pushes its key on the context's
// path for the call, reports a missing key, tests the member's JSON kind and
// compares; nothing stops at a difference.

#include "baseline/CompareContext.hpp"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kvbaseline {

// An enumerator compared as a signed 32-bit number.
struct Enumeration {
    int32_t value = 0;
};
// An enumerator held in 8 bits: only the low 8 bits of the baseline count.
struct SmallEnumeration {
    uint8_t value = 0;
};

// The fields of a record, each compared in the order written (a braced list
// runs its elements in order); the record agrees when every field does.
inline bool all_agree(std::initializer_list<bool> fields) {
    for (const bool field : fields)
        if (!field)
            return false;
    return true;
}

namespace detail {

// The scalar kinds' kind test: integers (and flags) accept booleans and
// integers, floating values accept floating numbers only.
bool accepts_integral(const Json& member, CompareContext& context);
bool accepts_floating(const Json& member, CompareContext& context);

} // namespace detail

// Integers, counts and flags.
template <class Entity>
requires std::is_integral_v<Entity>
bool compare_key(const Json& baseline, const std::string& key, Entity entity,
                 CompareContext& context) {
    KeyScope scope(context, key);
    if (!has_key(baseline, key, context))
        return false;
    const Json& member = baseline[key];
    if (!detail::accepts_integral(member, context))
        return false;
    if constexpr (std::is_same_v<Entity, bool>)
        return compare_value(member, entity, context);
    else if constexpr (std::is_same_v<Entity, uint64_t>)
        return compare_value(member, entity, context);
    else if constexpr (sizeof(Entity) == 1)
        return compare_value(member, Entity(entity), context);
    else if constexpr (std::is_signed_v<Entity>)
        return compare_value(member, int32_t(entity), context);
    else
        return compare_value(member, uint32_t(entity), context);
}

template <class Entity>
requires std::is_floating_point_v<Entity>
bool compare_key(const Json& baseline, const std::string& key, Entity entity,
                 CompareContext& context) {
    KeyScope scope(context, key);
    if (!has_key(baseline, key, context))
        return false;
    const Json& member = baseline[key];
    if (!detail::accepts_floating(member, context))
        return false;
    return compare_value(member, entity, context);
}

bool compare_key(const Json& baseline, const std::string& key, const std::string& entity,
                 CompareContext& context);
bool compare_key(const Json& baseline, const std::string& key, Enumeration entity,
                 CompareContext& context);
bool compare_key(const Json& baseline, const std::string& key, SmallEnumeration entity,
                 CompareContext& context);

// Arrays of numbers: element by element, then the sizes.
template <class Entity>
bool compare_key(const Json& baseline, const std::string& key, const std::vector<Entity>& entity,
                 CompareContext& context) {
    KeyScope scope(context, key);
    if (!has_key(baseline, key, context))
        return false;
    return compare_group(
        baseline[key], entity,
        [](const Json& element, const Entity& item, CompareContext& ctx) {
            return compare_value(element, item, ctx);
        },
        context);
}

// Optional values: an absent entity value passes whatever the baseline holds.
template <class Entity>
bool compare_key(const Json& baseline, const std::string& key, const std::optional<Entity>& entity,
                 CompareContext& context) {
    KeyScope scope(context, key);
    if (!has_key(baseline, key, context))
        return false;
    if (!entity)
        return true;
    const Json& member = baseline[key];
    if (!check_not_empty(member, &*entity, context))
        return false;
    if constexpr (std::is_same_v<Entity, std::string>)
        return compare_string(member, *entity, context);
    else
        return compare_value(member, *entity, context);
}

// A nested record: the comparison judges the member whatever its kind.
template <class Record, class Compare>
bool compare_key_record(const Json& baseline, const std::string& key, const Record& entity,
                        Compare&& compare, CompareContext& context) {
    KeyScope scope(context, key);
    if (!has_key(baseline, key, context))
        return false;
    return compare(baseline[key], entity, context);
}

// A record held by pointer: null passes; a held record needs a non-empty member.
template <class Record, class Compare>
bool compare_key_pointer(const Json& baseline, const std::string& key, const Record* entity,
                         Compare&& compare, CompareContext& context) {
    KeyScope scope(context, key);
    if (!has_key(baseline, key, context))
        return false;
    if (entity == nullptr)
        return true;
    const Json& member = baseline[key];
    if (!check_not_empty(member, entity, context))
        return false;
    return compare(member, *entity, context);
}

template <class Record, class Compare>
bool compare_key_optional(const Json& baseline, const std::string& key,
                          const std::optional<Record>& entity, Compare&& compare,
                          CompareContext& context) {
    return compare_key_pointer(baseline, key, entity ? &*entity : nullptr,
                               std::forward<Compare>(compare), context);
}

// An array of records, element by element.
template <class Records, class Compare>
bool compare_key_records(const Json& baseline, const std::string& key, const Records& entity,
                         Compare&& compare, CompareContext& context) {
    KeyScope scope(context, key);
    if (!has_key(baseline, key, context))
        return false;
    return compare_group(baseline[key], entity, std::forward<Compare>(compare), context);
}

// A run or linked list the entity may not hold: without one it passes
// whatever the baseline holds; a held one needs a non-empty member, then the
// elements are compared in step.
template <class Items, class Compare>
bool compare_key_run(const Json& baseline, const std::string& key, const Items& items, bool held,
                     Compare&& compare, CompareContext& context) {
    KeyScope scope(context, key);
    if (!has_key(baseline, key, context))
        return false;
    const Json& member = baseline[key];
    if (!check_not_empty(member, held ? &items : nullptr, context))
        return false;
    return !held || compare_group(member, items, std::forward<Compare>(compare), context);
}

// A map, by compare_map in the form the two comparisons give.
template <class Map, class KeyCompare, class ValueCompare>
bool compare_key_map(const Json& baseline, const std::string& key, const Map& entity,
                     KeyCompare&& compare_keys, ValueCompare&& compare_values,
                     CompareContext& context) {
    KeyScope scope(context, key);
    if (!has_key(baseline, key, context))
        return false;
    return compare_map(baseline[key], entity, std::forward<KeyCompare>(compare_keys),
                       std::forward<ValueCompare>(compare_values), context);
}

} // namespace kvbaseline
