// The keyed comparisons that are no templates: texts and enumerations.

#include "baseline/CompareKey.hpp"

namespace kvbaseline {

namespace detail {

bool accepts_integral(const Json& member, CompareContext& context) {
    // The integer test covers unsigned numbers too. Floating numbers are refused even when whole,
    // so 3.0 does not pass for a count of 3.
    if (member.is_boolean() || member.is_number_integer())
        return true;
    context.add_error(type_mismatch_message(member, "integral"));
    return false;
}

bool accepts_floating(const Json& member, CompareContext& context) {
    // The JSON kind must fit before values are compared: a baseline 5 is refused where 5.0 is
    // accepted.
    if (member.is_number_float())
        return true;
    context.add_error(type_mismatch_message(member, "floating_point"));
    return false;
}

} // namespace detail

bool compare_key(const Json& baseline, const std::string& key, const std::string& entity,
                 CompareContext& context) {
    // The scope opens before has_key, so a missing key is reported under its own path.
    KeyScope scope(context, key);
    if (!has_key(baseline, key, context))
        return false;
    return compare_string(baseline[key], entity, context);
}

namespace {

// An enumeration member must be an integer; none otherwise (reported).
bool enumeration_member(const Json& baseline, const std::string& key, CompareContext& context,
                        int64_t& read) {
    if (!has_key(baseline, key, context))
        return false;
    const Json& member = baseline[key];
    if (!member.is_number_integer()) {
        context.add_error(type_mismatch_message(member, "enum"));
        return false;
    }
    // An unsigned value above the int64_t maximum wraps to a negative one: 2^64 - 1 reads as -1.
    read = member.is_number_unsigned() ? int64_t(member.get<uint64_t>()) : member.get<int64_t>();
    return true;
}

} // namespace

bool compare_key(const Json& baseline, const std::string& key, Enumeration entity,
                 CompareContext& context) {
    KeyScope scope(context, key);
    int64_t read = 0;
    if (!enumeration_member(baseline, key, context, read))
        return false;
    // The comparison runs at 64 bits, so a baseline 4294967296 does not pass for 0.
    if (read == entity.value)
        return true;
    context.add_error(value_mismatch_message(std::to_string(read), std::to_string(entity.value)));
    return false;
}

bool compare_key(const Json& baseline, const std::string& key, SmallEnumeration entity,
                 CompareContext& context) {
    KeyScope scope(context, key);
    int64_t read = 0;
    if (!enumeration_member(baseline, key, context, read))
        return false;
    // 258 (0x102) becomes 2, and -1 becomes 255. The message prints this reduced number, not the
    // one in the baseline.
    const auto low = uint8_t(uint64_t(read));
    if (low == entity.value)
        return true;
    context.add_error(value_mismatch_message(std::to_string(low), std::to_string(entity.value)));
    return false;
}

} // namespace kvbaseline
