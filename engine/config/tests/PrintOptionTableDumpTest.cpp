// The whole print option table written out field by field and compared with a reviewed
// copy, so that any change to a definition shows up as a one-line difference. After an
// intended change, regenerate with PLYVEX_UPDATE_GOLDEN=1 and review the difference.

#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "testing/TestSourceDir.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <typeinfo>

namespace Plyvex {
namespace {

namespace fs = std::filesystem;

// Shortest text that reads back to the same double.
std::string exact(double value) {
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
    // std::to_chars writes no terminator, which is why the string is built from the begin and end
    // pointers.
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// Escapes a text so that it stays on one line of the dump and can be told from its surroundings. A
// raw newline would split a field over two lines and spoil the line by line comparison.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    // Reading the bytes as unsigned keeps those from 0x80 up out of the control character branch.
    // With a signed char they would be negative and pass the test c < 0x20; here UTF-8 text is
    // copied unchanged.
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            // The escape is four characters long, for instance \x1b for the byte 0x1b, and fits
            // the buffer together with its terminator.
            char code[8];
            std::snprintf(code, sizeof(code), "\\x%02x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + '"';
}

// Each item is quoted on its own, so a comma inside an item differs from the separator: the two
// items a,b and an empty one give ["a,b", ""].
std::string quoted_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : ", ") + quoted(items[i]);
    return out + "]";
}

// A null map gives "none" and an empty map gives "{}", so the two cases stay distinct in the dump.
std::string keys_text(const EnumKeysMap* keys) {
    if (keys == nullptr)
        return "none";
    std::string out = "{";
    // A length of 1 means that only the opening brace has been written, so the first entry gets no
    // separator.
    for (const auto& [key, value] : *keys)
        out += (out.size() == 1 ? "" : ", ") + quoted(key) + "=" + std::to_string(value);
    return out + "}";
}

// Searches a small table for the code. A code that is not listed is written as its number, so the
// dump still shows it instead of failing.
std::string type_name(ConfigOptionTypeCode type) {
    static const std::pair<ConfigOptionTypeCode, const char*> names[] = {
        {coNone, "none"},
        {coFloat, "float"},
        {coInt, "int"},
        {coString, "string"},
        {coPercent, "percent"},
        {coFloatOrPercent, "float_or_percent"},
        {coPoint, "point"},
        {coPoint3, "point3"},
        {coBool, "bool"},
        {coEnum, "enum"},
        {coFloats, "floats"},
        {coInts, "ints"},
        {coStrings, "strings"},
        {coPercents, "percents"},
        {coFloatsOrPercents, "floats_or_percents"},
        {coPoints, "points"},
        {coBools, "bools"},
        {coEnums, "enums"},
    };
    for (const auto& [code, name] : names)
        if (code == type)
            return name;
    return "code " + std::to_string(static_cast<int32_t>(type));
}

std::string technology_name(OptionTechnology technology) {
    switch (technology) {
    case OptionTechnology::FFF:
        return "FFF";
    case OptionTechnology::SLA:
        return "SLA";
    case OptionTechnology::Unassigned:
        return "unassigned";
    case OptionTechnology::Any:
        return "any";
    }
    // Reached only when the stored number matches no case above; the number itself is then
    // written.
    return "code " + std::to_string(static_cast<int>(technology));
}

// Joins the elements in brackets, calling write for each one. The separator is a plain character
// pointer, so write has to return a std::string for the addition to work.
template <typename T, typename Write>
std::string items_text(const std::vector<T>& values, Write write) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i)
        out += (i == 0 ? "" : ", ") + write(values[i]);
    return out + "]";
}

// Every stored bit of a value, beyond the six digits its text form keeps.
std::string exact_value(const ConfigOption& option) {
    const auto point = [](const Eigen::Vector2d& p) { return exact(p.x()) + "x" + exact(p.y()); };
    // The casts run from the more specific class to the more general one. If this one came after
    // ConfigOptionSingle<double>, an option matching both would be written without its percent
    // flag.
    if (const auto* o = dynamic_cast<const ConfigOptionFloatOrPercent*>(&option))
        return exact(o->value) + (o->percent ? " percent" : " absolute");
    if (const auto* o = dynamic_cast<const ConfigOptionSingle<double>*>(&option))
        return exact(o->value);
    // Tested ahead of the plain int32_t case for the same reason: the number alone would hide
    // whether a key map is attached.
    if (const auto* o = dynamic_cast<const ConfigOptionEnumGeneric*>(&option))
        return std::to_string(o->value) + " keys " + keys_text(o->keys_map);
    if (const auto* o = dynamic_cast<const ConfigOptionSingle<int32_t>*>(&option))
        return std::to_string(o->value);
    if (const auto* o = dynamic_cast<const ConfigOptionSingle<std::string>*>(&option))
        return quoted(o->value);
    if (const auto* o = dynamic_cast<const ConfigOptionSingle<Eigen::Vector2d>*>(&option))
        return point(o->value);
    if (const auto* o = dynamic_cast<const ConfigOptionSingle<Eigen::Vector3d>*>(&option))
        return exact(o->value.x()) + "x" + exact(o->value.y()) + "x" + exact(o->value.z());
    if (const auto* o = dynamic_cast<const ConfigOptionSingle<bool>*>(&option))
        return o->value ? "true" : "false";
    if (const auto* o = dynamic_cast<const ConfigOptionVector<double>*>(&option))
        return items_text(o->values, exact);
    if (const auto* o = dynamic_cast<const ConfigOptionVector<FloatOrPercent>*>(&option))
        return items_text(o->values, [](const FloatOrPercent& v) {
            return exact(v.value) + (v.percent ? "%" : "");
        });
    // Enumeration lists match here because they store int32_t numbers. The two inner casts add the
    // state of their key map, so a list without a map reads like "[1, 2] keys none", while a plain
    // integer list ends at the bracket.
    if (const auto* o = dynamic_cast<const ConfigOptionVector<int32_t>*>(&option)) {
        std::string out = items_text(o->values, [](int32_t v) { return std::to_string(v); });
        if (const auto* e = dynamic_cast<const ConfigOptionEnumsGeneric*>(&option))
            out += " keys " + keys_text(e->keys_map);
        if (const auto* e = dynamic_cast<const ConfigOptionEnumsGenericNullable*>(&option))
            out += " keys " + keys_text(e->keys_map);
        return out;
    }
    // The bytes are written as numbers, so a stored value other than 0 or 1 remains visible.
    if (const auto* o = dynamic_cast<const ConfigOptionVector<uint8_t>*>(&option))
        return items_text(o->values, [](uint8_t v) { return std::to_string(v); });
    if (const auto* o = dynamic_cast<const ConfigOptionVector<Eigen::Vector2d>*>(&option))
        return items_text(o->values, point);
    if (const auto* o = dynamic_cast<const ConfigOptionVector<std::string>*>(&option))
        return quoted_list(o->values);
    // The typed enumeration options: one class per enumeration, all read as numbers.
    if (option.type() == coEnum)
        return std::to_string(option.getInt());
    // Reached when no cast matched and the type is not coEnum. The text goes into the dump, where
    // the comparison with the reviewed copy brings it to light.
    return "unknown value class";
}

// Describes a default by its dynamic class, type code, nullability, serialized text and exact
// value. Two defaults that serialize alike but differ in class or in later digits therefore still
// give different lines. The class name comes from typeid and is spelled as the compiler chooses,
// so the reviewed copy fits toolchains that spell it alike.
std::string default_text(const ConfigOptionDefinition& definition) {
    if (!definition.default_value)
        return "none";
    const ConfigOption& value = *definition.default_value;
    return std::string(typeid(value).name()) + " " + type_name(value.type()) +
           (value.nullable() ? " nullable " : " ") + quoted(value.serialize()) + " exact " +
           exact_value(value);
}

// One block per definition; a field is written only when it differs from the neutral
// value named here (these are the test's own, so a changed member default shows too).
std::string dump_table(const PrintConfigDefinition& table) {
    std::ostringstream out;
    // The comparison is made on the written text, so a neutral value must be spelled as the field
    // would be: an empty string is a pair of quotes and an empty list is "[]".
    const auto field = [&out](const char* name, const std::string& text, const char* neutral) {
        if (text != neutral)
            out << name << " = " << text << "\n";
    };
    out << "definitions = " << table.options.size() << "\n";
    for (const auto& [key, d] : table.options) {
        // Only these header lines begin with a bracket, since every other line begins with a field
        // name or is empty. The test relies on this to find the section of a difference.
        out << "\n[" << key << "]\n";
        // The key appears only when the definition disagrees with the map key it is stored under.
        field("key", quoted(d.key), quoted(key).c_str());
        out << "type = " << type_name(d.type) << "\n";
        field("nullable", std::to_string(d.nullable), "0");
        out << "default = " << default_text(d) << "\n";
        field("widget_type", std::to_string(d.widget_type), "0");
        field("widget_flags", quoted(d.widget_flags), "\"\"");
        field("label", quoted(d.label), "\"\"");
        field("full_label", quoted(d.full_label), "\"\"");
        out << "technology = " << technology_name(d.technology) << "\n";
        field("category", quoted(d.category), "\"\"");
        field("tooltip", quoted(d.tooltip), "\"\"");
        field("side_text", quoted(d.side_text), "\"\"");
        field("cli", quoted(d.cli), "\"\"");
        field("cli_argument", quoted(d.cli_argument), "\"\"");
        field("ratio_over", quoted(d.ratio_over), "\"\"");
        field("multiline", std::to_string(d.multiline), "0");
        field("full_width", std::to_string(d.full_width), "0");
        field("read_only", std::to_string(d.read_only), "0");
        field("height", std::to_string(d.height), "-1");
        // The neutral limits are the lowest and highest int32_t values, so a line appears only for
        // an option with a real bound.
        field("min", std::to_string(d.min), "-2147483648");
        field("max", std::to_string(d.max), "2147483647");
        field("absolute_max", exact(d.absolute_max), "1");
        out << "mode = " << static_cast<int32_t>(d.mode) << "\n";
        field("aliases", quoted_list(d.aliases), "[]");
        field("shortcut_keys", quoted_list(d.shortcut_keys), "[]");
        field("enum_values", quoted_list(d.enum_values), "[]");
        field("enum_labels", quoted_list(d.enum_labels), "[]");
        field("enum_keys_map", keys_text(d.enum_keys_map), "none");
    }
    // These lists belong to the table and not to a definition. A difference in them is reported
    // under the last section header, because no new header precedes them.
    out << "\nper_extruder_keys = " << quoted_list(table.per_extruder_keys()) << "\n";
    out << "per_extruder_retract_keys = " << quoted_list(table.per_extruder_retract_keys()) << "\n";
    return out.str();
}

// std::getline drops the newline and gives the same lines whether or not the text ends with one. A
// carriage return stays part of its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(PrintOptionTableDumpTest, EveryDefinitionEqualsTheReviewedCopy) {
    const std::string dump = dump_table(print_config_def());
    const fs::path golden =
        testing_support::test_source_dir() / "golden" / "print_option_table.txt";
    // The variable counts as set whatever its value is, even when empty. The temporary stream is
    // closed at the end of its statement, so the new copy is complete before it is read back
    // below.
    if (std::getenv("PLYVEX_UPDATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary) << dump;
    }
    // Both writing and reading use binary mode, so newlines are not translated and the texts can
    // be compared byte for byte.
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string expected((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (dump == expected)
        return;
    // Name the first differing definition instead of printing two long texts.
    const std::vector<std::string> got = lines_of(dump);
    const std::vector<std::string> want = lines_of(expected);
    std::string section;
    // Running to the longer of the two lengths also catches lines added or lost at the end; the
    // shorter side then shows "<end>".
    for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        const std::string g = i < got.size() ? got[i] : "<end>";
        const std::string w = i < want.size() ? want[i] : "<end>";
        // Searching backwards from position 0 is a test for a leading bracket. The section is
        // updated before the comparison, so a header that differs is named itself.
        if (g.rfind('[', 0) == 0)
            section = g;
        if (g != w) {
            // Only the first difference is reported, since one inserted line shifts all lines
            // after it.
            ADD_FAILURE() << "line " << i + 1 << " in " << section << "\n  got:      " << g
                          << "\n  expected: " << w;
            return;
        }
    }
    // Every line was equal although the texts differ, which leaves a final newline that only one
    // of them has.
    ADD_FAILURE() << "dump differs from " << golden << " only in line ends";
}

} // namespace
} // namespace Plyvex
