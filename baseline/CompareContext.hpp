#pragma once

// The comparison of a baseline document with the current slice input: the
// context that carries the key path and the last report, the fixed message
// texts, and the comparisons of plain values, texts, groups and maps that the
// record comparisons are built from. A difference is never an error: it is
// printed as one line "error:" + key path + message on standard output, kept
// as the context's last line and turns the result false. Reads of the baseline
// always test the JSON kind first, so a malformed baseline reports and never
// throws. One context serves one comparison run on one thread.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace kvbaseline {

using Json = nlohmann::json;

class CompareContext {
public:
    // The line of the last report: "error:" + key path + line feed.
    std::string last_error;
    // Keys from the document's "slicer" object down to the member compared.
    std::vector<std::string> path;

    // Prints "error:" + path joined by "->" + message and a line end, flushed,
    // and keeps the path line in last_error.
    void add_error(const std::string& message);
};

// Pushes a key on the context's path for the lifetime of the scope.
class KeyScope {
public:
    KeyScope(CompareContext& context, const std::string& key) : m_context(context) {
        m_context.path.push_back(key);
    }
    ~KeyScope() { m_context.path.pop_back(); }
    KeyScope(const KeyScope&) = delete;
    KeyScope& operator=(const KeyScope&) = delete;

private:
    CompareContext& m_context;
};

// Message texts.
std::string type_mismatch_message(const Json& baseline, const std::string& entity_word);
std::string value_mismatch_message(const std::string& baseline, const std::string& entity);
std::string group_size_message(size_t baseline, size_t entity);
// Number texts of the messages: "%f" for floating values, decimal integers.
std::string number_text(double value);
std::string number_text(int64_t value);
std::string number_text(uint64_t value);

// "'null'", "'object'", "'array'", "'string'", "'boolean'", "'integral'",
// "'float'" or "'UNKNOWN'".
std::string json_type_name(const Json& value);
// 0 for null, members of an object, elements of an array, else 1.
size_t json_size(const Json& value);

// True when the value is an object holding the key; else the missing-key report.
bool has_key(const Json& baseline, const std::string& key, CompareContext& context);
bool expect_array(const Json& baseline, CompareContext& context);
bool expect_map(const Json& baseline, CompareContext& context);

// The baseline value read as the entity's kind and compared; floating values
// pass when the absolute difference is below 1e-6. A floating baseline number
// outside the entity's range is a value mismatch, never a conversion.
bool compare_value(const Json& baseline, int8_t entity, CompareContext& context);
bool compare_value(const Json& baseline, uint8_t entity, CompareContext& context);
bool compare_value(const Json& baseline, bool entity, CompareContext& context);
bool compare_value(const Json& baseline, int32_t entity, CompareContext& context);
bool compare_value(const Json& baseline, uint32_t entity, CompareContext& context);
bool compare_value(const Json& baseline, uint64_t entity, CompareContext& context);
bool compare_value(const Json& baseline, float entity, CompareContext& context);
bool compare_value(const Json& baseline, double entity, CompareContext& context);
bool compare_string(const Json& baseline, const std::string& entity, CompareContext& context);

// False with the empty-baseline report when the baseline is empty and the
// entity exists.
bool check_not_empty(const Json& baseline, const void* entity, CompareContext& context);

// Element i of the baseline against item i of the entity group, all of them;
// a size difference is reported after the common elements.
template <class Items, class Compare>
bool compare_group(const Json& baseline, const Items& items, Compare&& compare,
                   CompareContext& context) {
    if (!expect_array(baseline, context))
        return false;
    const size_t m = baseline.size();
    const size_t n = std::size(items);
    bool equal = true;
    auto item = std::begin(items);
    for (size_t i = 0; i < m && i < n; ++i, ++item)
        equal = compare(baseline[i], *item, context) && equal;
    if (m != n) {
        context.add_error(group_size_message(m, n));
        return false;
    }
    return equal;
}

// The group form for records held by pointer: the empty rule first, a null
// item counts as equal.
template <class Items, class Compare>
bool compare_pointer_group(const Json& baseline, const Items& items, Compare&& compare,
                           CompareContext& context) {
    return compare_group(
        baseline, items,
        [&compare](const Json& element, const auto& item, CompareContext& ctx) {
            if (!check_not_empty(element, item, ctx))
                return false;
            return item == nullptr || compare(element, *item, ctx);
        },
        context);
}

// Entry i of the baseline map array against entry i of the entity map (in key
// order): "key" by the key comparison and "value" by the value comparison.
template <class Map, class KeyCompare, class ValueCompare>
bool compare_map(const Json& baseline, const Map& map, KeyCompare&& compare_key_of,
                 ValueCompare&& compare_value_of, CompareContext& context) {
    if (!expect_map(baseline, context))
        return false;
    const size_t m = baseline.size();
    const size_t n = std::size(map);
    bool equal = true;
    auto entry = std::begin(map);
    for (size_t i = 0; i < m && i < n; ++i, ++entry) {
        const Json& element = baseline[i];
        const auto key = element.is_object() ? element.find("key") : element.end();
        const auto value = element.is_object() ? element.find("value") : element.end();
        if (!element.is_object() || key == element.end() || value == element.end() ||
            key->is_null() || value->is_null()) {
            context.add_error("The baseline map has not entity at index" + std::to_string(i));
            equal = false;
            continue;
        }
        const bool same_key = compare_key_of(*key, entry->first, context);
        bool same_value = true;
        if constexpr (std::is_convertible_v<decltype(entry->first), std::string>) {
            // A differing value names its key ("wall_loops"), not only the map.
            KeyScope scope(context, entry->first);
            same_value = compare_value_of(*value, entry->second, context);
        } else {
            same_value = compare_value_of(*value, entry->second, context);
        }
        equal = same_key && same_value && equal;
    }
    if (m != n) {
        context.add_error("The baseline map size is" + std::to_string(m) +
                          "while the entity map size is " + std::to_string(n));
        return false;
    }
    return equal;
}

} // namespace kvbaseline
