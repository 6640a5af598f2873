/*
 * Turns scalar option values into their text and back, and holds the set, equals and hash
 * overrides for options that the one-value template cannot serve. Reads answer text they do not
 * accept with false, while a wrong type in set or equals throws ConfigurationError. Real numbers
 * and points are parsed into locals and stored only once the whole text was accepted. Both point
 * classes share one coordinate scanner, which tries each separator in turn.
 */
#include "engine/config/options/ConfigOptionScalars.hpp"

#include "engine/config/options/OptionText.hpp"
#include "engine/config/options/StringEscape.hpp"

namespace Plyvex {

namespace {

// The scan patterns " %lf , %lf %c" and " %lf x %lf %c" (three numbers for a
// 3-D point): whitespace around the numbers and separators, nothing after.
bool scan_coordinates(std::string_view text, char separator, double* coordinates, int count) {
    // One position runs through the whole text: scan_real has to move it past the number it read,
    // because the search for the next separator starts there.
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // Only whitespace before the separator is skipped here; what follows the separator
            // goes to scan_real as it stands.
            while (pos < text.size() && is_text_space(text[pos]))
                ++pos;
            if (pos == text.size() || text[pos] != separator)
                return false;
            ++pos;
        }
        if (!scan_real(text, pos, coordinates[i]))
            return false;
    }
    // Leftover text fails the scan, so "1,2,3" is refused when two coordinates are wanted.
    return trim_text(text.substr(pos)).empty();
}

// Tries commas first, then "x". One text cannot mix them: "1,2x3" fails both scans. A failed scan
// may already have written some coordinates, so callers use the array only after true.
bool read_coordinates(std::string_view text, double* coordinates, int count) {
    return scan_coordinates(text, ',', coordinates, count) ||
           scan_coordinates(text, 'x', coordinates, count);
}

} // namespace

std::string ConfigOptionFloat::serialize() const {
    std::string out;
    append_real(out, value);
    return out;
}

// A percentage may carry its "%".
bool ConfigOptionFloat::deserialize(const std::string& str, bool) {
    bool percent = false;
    double read = 0;
    if (!parse_real_or_percent(str, read, percent) || (percent && type() != coPercent))
        return false;
    // Stored only after the checks, so refused text leaves the old value. "15%" is refused by a
    // float option but accepted by a percent option, which inherits this method and differs in
    // type().
    value = read;
    return true;
}

std::string ConfigOptionPercent::serialize() const {
    std::string out;
    append_real(out, value);
    out += '%';
    return out;
}

// The inherited set would copy the number alone and leave the old percent flag beside it, so both
// fields are copied here.
void ConfigOptionFloatOrPercent::set(const ConfigOption& rhs) {
    if (rhs.type() != coFloatOrPercent)
        throw ConfigurationError("ConfigOptionFloatOrPercent: Assigning an incompatible type");
    const auto& other = static_cast<const ConfigOptionFloatOrPercent&>(rhs);
    value = other.value;
    percent = other.percent;
}

bool ConfigOptionFloatOrPercent::equals(const ConfigOption& rhs) const {
    if (rhs.type() != coFloatOrPercent)
        throw ConfigurationError("ConfigOptionFloatOrPercent: Comparing incompatible types");
    const auto& other = static_cast<const ConfigOptionFloatOrPercent&>(rhs);
    // The flag counts too: 15 and 15 % are different values.
    return value == other.value && percent == other.percent;
}

// Must use the same fields as equals, and the same formula as item_hash for list items.
uint64_t ConfigOptionFloatOrPercent::hash() const {
    const uint64_t h = hash_value(value);
    return percent ? h ^ percent_hash_flag : h;
}

std::string ConfigOptionFloatOrPercent::serialize() const {
    std::string out;
    append_real(out, value);
    if (percent)
        out += '%';
    return out;
}

bool ConfigOptionFloatOrPercent::deserialize(const std::string& str, bool) {
    bool is_percent = false;
    double read = 0;
    if (!parse_real_or_percent(str, read, is_percent))
        return false;
    // Number and flag change together; text without "%" also clears a flag set earlier.
    value = read;
    percent = is_percent;
    return true;
}

std::string ConfigOptionInt::serialize() const {
    std::string out;
    append_int(out, value);
    return out;
}

bool ConfigOptionInt::deserialize(const std::string& str, bool) {
    return parse_int(str, value);
}

// Goes through getInt instead of a cast to this class, because ConfigOptionEnum<T> reports coEnum
// too but is no ConfigOptionInt. Only the number is taken; keys_map stays as it was.
void ConfigOptionEnumGeneric::set(const ConfigOption& rhs) {
    if (rhs.type() != coEnum)
        throw ConfigurationError("ConfigOptionEnumGeneric: Assigning an incompatible type");
    value = rhs.getInt();
}

bool ConfigOptionEnumGeneric::equals(const ConfigOption& rhs) const {
    if (rhs.type() != coEnum)
        throw ConfigurationError("ConfigOptionEnumGeneric: Comparing incompatible types");
    return rhs.getInt() == value;
}

// Searches the map by value. When several keys share the number, the first in the map's order is
// written; a null map or an unknown number gives "".
std::string ConfigOptionEnumGeneric::serialize() const {
    if (keys_map != nullptr)
        for (const auto& [key, key_value] : *keys_map)
            if (key_value == value)
                return key;
    return {};
}

// Without a map no text can be read. An unknown key leaves the old value in place.
bool ConfigOptionEnumGeneric::deserialize(const std::string& str, bool) {
    if (keys_map == nullptr)
        return false;
    const auto it = keys_map->find(str);
    if (it == keys_map->end())
        return false;
    value = it->second;
    return true;
}

std::string ConfigOptionString::serialize() const {
    return escape_c_string(value);
}

bool ConfigOptionString::deserialize(const std::string& str, bool) {
    return unescape_c_string(str, value);
}

uint64_t ConfigOptionPoint::hash() const {
    return hash_combine(hash_value(value.x()), hash_value(value.y()));
}

// Writes a comma between the coordinates, unlike points inside a list, where the comma already
// separates the items.
std::string ConfigOptionPoint::serialize() const {
    std::string out;
    append_real(out, value.x());
    out += ',';
    append_real(out, value.y());
    return out;
}

// Accepts "10,20" as well as "10x20", so the form used for list items can be read here too.
bool ConfigOptionPoint::deserialize(const std::string& str, bool) {
    double coordinates[2];
    if (!read_coordinates(str, coordinates, 2))
        return false;
    value = Eigen::Vector2d(coordinates[0], coordinates[1]);
    return true;
}

uint64_t ConfigOptionPoint3::hash() const {
    uint64_t seed = hash_value(value.x());
    seed = hash_combine(seed, hash_value(value.y()));
    return hash_combine(seed, hash_value(value.z()));
}

std::string ConfigOptionPoint3::serialize() const {
    std::string out;
    append_real(out, value.x());
    out += ',';
    append_real(out, value.y());
    out += ',';
    append_real(out, value.z());
    return out;
}

bool ConfigOptionPoint3::deserialize(const std::string& str, bool) {
    double coordinates[3];
    if (!read_coordinates(str, coordinates, 3))
        return false;
    value = Eigen::Vector3d(coordinates[0], coordinates[1], coordinates[2]);
    return true;
}

// Exact match without trimming: " 1" and "true" are refused and leave the old value.
bool ConfigOptionBool::deserialize(const std::string& str, bool) {
    if (str != "1" && str != "0")
        return false;
    value = str == "1";
    return true;
}

} // namespace Plyvex
