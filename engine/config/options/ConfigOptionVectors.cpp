/*
 * Reads and writes list options as comma-separated text and supplies the comparisons in which nil
 * items count as equal. Writing goes through two shared loops, one for the joined text and one for
 * separate items, both fed by the same per-type writers so that the two forms agree. Most reading
 * goes through read_items, which handles trimming and nil and leaves only the single item to a
 * callback. Points and strings take their own way, having no nil. Refused text returns false,
 * whereas nil in a list that cannot hold it throws.
 */
#include "engine/config/options/ConfigOptionVectors.hpp"

#include "engine/config/options/OptionText.hpp"
#include "engine/config/options/StringEscape.hpp"

#include <bit>

namespace Plyvex {

namespace {

// The nil a nullable real-number list reads from "nil".
const double nil_real = std::bit_cast<double>(0x7ff8000000000000ull);

// `write` must append to the string it gets and not assign to it, since all items go into the same
// one. An empty list gives "".
template <typename T, typename Write>
std::string join_items(const std::vector<T>& values, Write&& write) {
    std::string out;
    // Only an estimate that saves reallocations; longer items still fit because the string grows.
    out.reserve(values.size() * 8);
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        write(out, values[i]);
    }
    return out;
}

// Each writer appends to a fresh empty string inside the result, so the same writers work here and
// in join_items.
template <typename T, typename Write>
std::vector<std::string> each_item(const std::vector<T>& values, Write&& write) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (const T& v : values)
        write(out.emplace_back(), v);
    return out;
}

// The nil exit shared by the number, boolean and enumeration writers. It throws in a non-nullable
// list, whose reader would refuse "nil".
void write_nil(std::string& out, bool nullable) {
    if (!nullable)
        throw ConfigurationError("Serializing NaN");
    out += "nil";
}

// NaN is the nil marker and goes first; infinity has no text form and throws even in a nullable
// list.
void write_real(std::string& out, double v, bool nullable, bool percent) {
    if (std::isnan(v))
        return write_nil(out, nullable);
    if (std::isinf(v))
        throw ConfigurationError("Serializing invalid number");
    append_real(out, v);
    // Nil has already returned by now, so it is written as "nil" and never as "nil%".
    if (percent)
        out += '%';
}

// 2147483647 is the marker, so it comes out as "nil" in a nullable list and throws in any other.
void write_int(std::string& out, int32_t v, bool nullable) {
    if (item_is_nil(v))
        return write_nil(out, nullable);
    append_int(out, v);
}

// The nil test has to come first: the marker 255 is not zero and would otherwise be written as
// "1".
void write_bool(std::string& out, uint8_t v, bool nullable) {
    if (item_is_nil(v))
        return write_nil(out, nullable);
    out += v != 0 ? '1' : '0';
}

// A value without a key writes nothing.
void write_enum(std::string& out, int32_t v, bool nullable, const EnumKeysMap* keys_map) {
    // Tested before the map, so nil is written even when there is no map.
    if (item_is_nil(v))
        return write_nil(out, nullable);
    if (keys_map == nullptr)
        return;
    for (const auto& [key, value] : *keys_map)
        if (value == v) {
            // The first key in the map's order wins when several share the number. When none
            // matches, the separators still stand: with a = 1 and b = 2, the items 1, 9, 2 give
            // "a,,b".
            out += key;
            return;
        }
}

// Uses "x" between the coordinates because the comma separates the points: (1,2) and (3,4) stay
// two items.
void write_point(std::string& out, const Eigen::Vector2d& v) {
    append_real(out, v.x());
    out += 'x';
    append_real(out, v.y());
}

// Reads the trimmed items of a "," list; "nil" gives `nil` in a nullable list.
// An item `read` refuses fails the whole read, keeping the items before it;
// "nil", or a value equal to the nil marker, throws in a non-nullable list.
template <typename T, typename Read>
bool read_items(std::vector<T>& values, std::string_view text, bool append, bool nullable,
                const T& nil, Read&& read) {
    // The old items go before anything is read, so they are not restored if the read then fails or
    // throws.
    if (!append)
        values.clear();
    return for_each_list_item(text, [&](std::string_view raw) {
        const std::string_view item = trim_text(raw);
        // Checked before `read`, so the callbacks never see this word. The match is exact and
        // case-sensitive, after trimming.
        if (item == "nil") {
            if (!nullable)
                throw ConfigurationError("Deserializing nil into a non-nullable object");
            values.push_back(nil);
            return true;
        }
        // Starts from a zero value that `read` fills. For integers, "2147483647" reads well but
        // equals the marker, so a non-nullable list throws below instead of returning false.
        T v{};
        if (!read(item, v))
            return false;
        // A number that equals the nil marker would be stored as a nil that the
        // list cannot write back.
        if (!nullable && item_is_nil(v))
            throw ConfigurationError("Deserializing " + std::string(item) +
                                     " into a non-nullable object: the value is reserved for nil");
        values.push_back(v);
        return true;
    });
}

} // namespace

// The inherited comparison finds NaN unequal to NaN, so a nullable list holding a nil would differ
// even from its own copy. Here two nils match, but only when the list is nullable.
template <bool NULLABLE>
bool ConfigOptionFloatsTempl<NULLABLE>::equals(const ConfigOption& rhs) const {
    const std::vector<double>& other =
        comparable_items(rhs, "ConfigOptionFloatsTempl: Comparing incompatible types");
    return std::equal(
        values.begin(), values.end(), other.begin(), other.end(),
        [](double a, double b) { return a == b || (NULLABLE && std::isnan(a) && std::isnan(b)); });
}

template <bool NULLABLE>
std::string ConfigOptionFloatsTempl<NULLABLE>::serialize() const {
    return join_items(values,
                      [](std::string& out, double v) { write_real(out, v, NULLABLE, false); });
}

template <bool NULLABLE>
std::vector<std::string> ConfigOptionFloatsTempl<NULLABLE>::serialize_items() const {
    return each_item(values,
                     [](std::string& out, double v) { write_real(out, v, NULLABLE, false); });
}

// Percents read like floats, each item with or without its "%".
template <bool NULLABLE>
bool ConfigOptionFloatsTempl<NULLABLE>::deserialize(const std::string& str, bool append) {
    // Percent lists read through this method too, and the type code tells them apart. "10%,20" is
    // accepted for percents, while a float list fails at the first item.
    const bool percents = this->type() == coPercents;
    return read_items(values, str, append, NULLABLE, nil_real,
                      [percents](std::string_view item, double& v) {
                          bool percent = false;
                          return parse_real_or_percent(item, v, percent) && (percents || !percent);
                      });
}

template <bool NULLABLE>
std::string ConfigOptionPercentsTempl<NULLABLE>::serialize() const {
    return join_items(this->values,
                      [](std::string& out, double v) { write_real(out, v, NULLABLE, true); });
}

template <bool NULLABLE>
std::vector<std::string> ConfigOptionPercentsTempl<NULLABLE>::serialize_items() const {
    return each_item(this->values,
                     [](std::string& out, double v) { write_real(out, v, NULLABLE, true); });
}

// Two nil items match whatever their percent flags say; all other items must agree in number and
// flag.
template <bool NULLABLE>
bool ConfigOptionFloatsOrPercentsTempl<NULLABLE>::equals(const ConfigOption& rhs) const {
    const std::vector<FloatOrPercent>& other =
        comparable_items(rhs, "ConfigOptionFloatsOrPercentsTempl: Comparing incompatible types");
    return std::equal(values.begin(), values.end(), other.begin(), other.end(),
                      [](const FloatOrPercent& a, const FloatOrPercent& b) {
                          if (NULLABLE && std::isnan(a.value) && std::isnan(b.value))
                              return true;
                          return item_equal(a, b);
                      });
}

namespace {

// Takes the "%" from each item's own flag, so plain numbers and percentages can stand side by side
// in one list.
template <bool NULLABLE>
void write_float_or_percent(std::string& out, const FloatOrPercent& v) {
    write_real(out, v.value, NULLABLE, v.percent);
}

} // namespace

template <bool NULLABLE>
std::string ConfigOptionFloatsOrPercentsTempl<NULLABLE>::serialize() const {
    return join_items(values, write_float_or_percent<NULLABLE>);
}

template <bool NULLABLE>
std::vector<std::string> ConfigOptionFloatsOrPercentsTempl<NULLABLE>::serialize_items() const {
    return each_item(values, write_float_or_percent<NULLABLE>);
}

// The flag is read separately for each item, and a nil item gets a false flag.
template <bool NULLABLE>
bool ConfigOptionFloatsOrPercentsTempl<NULLABLE>::deserialize(const std::string& str, bool append) {
    return read_items(values, str, append, NULLABLE, FloatOrPercent{nil_real, false},
                      [](std::string_view item, FloatOrPercent& v) {
                          return parse_real_or_percent(item, v.value, v.percent);
                      });
}

template <bool NULLABLE>
std::string ConfigOptionIntsTempl<NULLABLE>::serialize() const {
    return join_items(values, [](std::string& out, int32_t v) { write_int(out, v, NULLABLE); });
}

template <bool NULLABLE>
std::vector<std::string> ConfigOptionIntsTempl<NULLABLE>::serialize_items() const {
    return each_item(values, [](std::string& out, int32_t v) { write_int(out, v, NULLABLE); });
}

// In a nullable list "3,nil,5" is stored as 3, 2147483647, 5.
template <bool NULLABLE>
bool ConfigOptionIntsTempl<NULLABLE>::deserialize(const std::string& str, bool append) {
    return read_items(values, str, append, NULLABLE, nil_int,
                      [](std::string_view item, int32_t& v) { return parse_int(item, v); });
}

// Stricter than the inherited set: the cast also tells nullable from non-nullable lists, and a
// list of another class fails it even if it stores int32_t items. Only the numbers are copied;
// keys_map stays this list's own.
template <bool NULLABLE>
void ConfigOptionEnumsGenericTempl<NULLABLE>::set(const ConfigOption& rhs) {
    const auto* other = dynamic_cast<const ConfigOptionEnumsGenericTempl<NULLABLE>*>(&rhs);
    if (other == nullptr)
        throw ConfigurationError("ConfigOptionEnumGeneric: Assigning an incompatible type");
    this->values = other->values;
}

template <bool NULLABLE>
std::string ConfigOptionEnumsGenericTempl<NULLABLE>::serialize() const {
    // The lambda captures `this` to reach keys_map, which differs from list to list, unlike the
    // compile-time NULLABLE.
    return join_items(this->values, [this](std::string& out, int32_t v) {
        write_enum(out, v, NULLABLE, keys_map);
    });
}

template <bool NULLABLE>
std::vector<std::string> ConfigOptionEnumsGenericTempl<NULLABLE>::serialize_items() const {
    return each_item(this->values, [this](std::string& out, int32_t v) {
        write_enum(out, v, NULLABLE, keys_map);
    });
}

// Keys are turned into their numbers through keys_map. With no map every key is refused, yet "nil"
// still works in a nullable list because read_items handles it first.
template <bool NULLABLE>
bool ConfigOptionEnumsGenericTempl<NULLABLE>::deserialize(const std::string& str, bool append) {
    return read_items(this->values, str, append, NULLABLE, nil_int,
                      [this](std::string_view item, int32_t& v) {
                          if (keys_map == nullptr)
                              return false;
                          const auto it = keys_map->find(item);
                          if (it == keys_map->end())
                              return false;
                          v = it->second;
                          return true;
                      });
}

template <bool NULLABLE>
std::string ConfigOptionBoolsTempl<NULLABLE>::serialize() const {
    return join_items(values, [](std::string& out, uint8_t v) { write_bool(out, v, NULLABLE); });
}

template <bool NULLABLE>
std::vector<std::string> ConfigOptionBoolsTempl<NULLABLE>::serialize_items() const {
    return each_item(values, [](std::string& out, uint8_t v) { write_bool(out, v, NULLABLE); });
}

// The strict read: with bfNone no word is ever substituted, so true means that each item was "1",
// "0" or an allowed "nil".
template <bool NULLABLE>
bool ConfigOptionBoolsTempl<NULLABLE>::deserialize(const std::string& str, bool append) {
    return read_with_fallback(str, append, bfNone) == brLoaded;
}

// Reads like deserialize but can also accept words in place of "1" and "0", and reports whether it
// had to. Nil in a non-nullable list still throws, whatever the fallback.
template <bool NULLABLE>
BoolsReadResult ConfigOptionBoolsTempl<NULLABLE>::read_with_fallback(const std::string& str,
                                                                     bool append,
                                                                     BoolFallback fallback) {
    bool substituted = false;
    const bool read =
        read_items(values, str, append, NULLABLE, nil_bool, [&](std::string_view item, uint8_t& v) {
            if (item == "1" || item == "0") {
                v = item == "1" ? 1 : 0;
                return true;
            }
            // Other text, which is_keyword_like does not accept, fails the read under every
            // fallback.
            if (fallback == bfNone || !is_keyword_like(item))
                return false;
            // The `||` binds tighter than `?:`. With bfTrue the item becomes 1 without
            // parse_bool_word being asked; with any other fallback that reaches this line,
            // parse_bool_word decides between 1 and 0.
            v = fallback == bfTrue || parse_bool_word(item) ? 1 : 0;
            // One such item marks the whole list as substituted.
            substituted = true;
            return true;
        });
    // A failure outranks a substitution, even if words before the failing item were already
    // replaced and stored.
    if (!read)
        return brFailed;
    return substituted ? brSubstituted : brLoaded;
}

std::string ConfigOptionPoints::serialize() const {
    return join_items(values, write_point);
}

std::vector<std::string> ConfigOptionPoints::serialize_items() const {
    return each_item(values, write_point);
}

// Each item is x, the letter x and y; a missing y is 0. A part that is not one number
// fails the read.
bool ConfigOptionPoints::deserialize(const std::string& str, bool append) {
    if (!append)
        values.clear();
    return for_each_list_item(str, [this](std::string_view item) {
        Eigen::Vector2d point = Eigen::Vector2d::Zero();
        // Splits at the first "x": "10x20" gives (10,20) and "10" gives (10,0), as substr up to
        // npos is the whole item. In "1x2x3" the second part is "2x3", which is not one number, so
        // the read fails.
        const size_t first_x = item.find('x');
        if (!parse_real(item.substr(0, first_x), point.x()))
            return false;
        if (first_x != std::string_view::npos && !parse_real(item.substr(first_x + 1), point.y()))
            return false;
        values.push_back(point);
        return true;
    });
}

std::string ConfigOptionStrings::serialize() const {
    return escape_c_string_list(values);
}

// Clearing happens here and not in the parser, so unescape_c_string_list has to add to `values`
// for `append` to work.
bool ConfigOptionStrings::deserialize(const std::string& str, bool append) {
    if (!append)
        values.clear();
    return unescape_c_string_list(str, values);
}

// The member bodies exist only in this source file, so each combination used elsewhere has to be
// instantiated here, or linking fails. A new list template needs its own pair of lines.
template class ConfigOptionFloatsTempl<false>;
template class ConfigOptionFloatsTempl<true>;
template class ConfigOptionPercentsTempl<false>;
template class ConfigOptionPercentsTempl<true>;
template class ConfigOptionFloatsOrPercentsTempl<false>;
template class ConfigOptionFloatsOrPercentsTempl<true>;
template class ConfigOptionIntsTempl<false>;
template class ConfigOptionIntsTempl<true>;
template class ConfigOptionEnumsGenericTempl<false>;
template class ConfigOptionEnumsGenericTempl<true>;
template class ConfigOptionBoolsTempl<false>;
template class ConfigOptionBoolsTempl<true>;

} // namespace Plyvex
