#include "engine/config/tables/PrintOptionRow.hpp"

#include "engine/config/Exception.hpp"
#include "engine/config/options/ConfigDefinition.hpp"

#include <string_view>

namespace Plyvex {

namespace {

[[noreturn]] void bad_row(const PrintOptionRow& row, const std::string& what) {
    throw ConfigurationError("Option table row " + std::string(row.key) + ": " + what);
}

int32_t enum_value(const PrintOptionRow& row, std::string_view text) {
    const EnumKeysMap& keys = row.enumeration->keys();
    const auto it = keys.find(text);
    if (it == keys.end())
        bad_row(row, "no enumeration key " + std::string(text) + " for the default");
    return it->second;
}

// Enumeration lists hold the item values as numbers, without a key map.
std::unique_ptr<ConfigOption> enum_list_default(const PrintOptionRow& row) {
    auto option = std::make_unique<ConfigOptionEnumsGeneric>();
    std::string_view text = row.default_text;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        option->values.push_back(enum_value(row, text.substr(0, comma)));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return option;
}

std::unique_ptr<ConfigOption> default_option(const PrintOptionRow& row,
                                             const ConfigOptionDefinition& definition) {
    if (row.type == coStrings) {
        if (*row.default_text != '\0')
            bad_row(row, "a string list takes its default as items");
        return std::make_unique<ConfigOptionStrings>(
            std::vector<std::string>(row.default_strings.begin(), row.default_strings.end()));
    }
    if (row.default_strings.size() != 0)
        bad_row(row, "default items on an option that is not a string list");
    switch (row.type) {
    case coString:
        return std::make_unique<ConfigOptionString>(row.default_text);
    case coEnum:
        return row.enumeration->make_option(enum_value(row, row.default_text));
    case coEnums:
        return enum_list_default(row);
    default:
        break;
    }
    std::unique_ptr<ConfigOption> option = definition.create_empty_option();
    if (!option->deserialize(row.default_text, false))
        bad_row(row, "unreadable default " + std::string(row.default_text));
    return option;
}

} // namespace

ConfigOptionDefinition& add_option_row(ConfigDefinition& table, const PrintOptionRow& row) {
    const bool enumeration = row.type == coEnum || row.type == coEnums;
    if (enumeration != (row.enumeration != nullptr) ||
        (row.type == coEnum && row.enumeration->make_option == nullptr))
        bad_row(row, "enumeration and type do not match");
    // Built whole before it enters the table, so that a faulty row leaves no trace.
    ConfigOptionDefinition definition;
    definition.key = row.key;
    definition.type = row.type;
    definition.label = row.label;
    definition.full_label = row.full_label;
    definition.category = row.category;
    definition.tooltip = row.tooltip;
    definition.side_text = row.side_text;
    if (row.no_cli)
        definition.cli = ConfigOptionDefinition::nocli;
    definition.ratio_over = row.ratio_over;
    definition.min = row.min;
    definition.max = row.max;
    definition.absolute_max = row.absolute_max;
    definition.mode = static_cast<int32_t>(row.mode);
    definition.widget_type = row.widget_type;
    definition.widget_flags = row.widget_flags;
    definition.multiline = row.multiline;
    definition.full_width = row.full_width;
    definition.height = row.height;
    definition.read_only = row.read_only;
    definition.aliases.assign(row.aliases.begin(), row.aliases.end());
    if (row.enumeration != nullptr)
        definition.enum_keys_map = &row.enumeration->keys();
    definition.enum_values.assign(row.enum_values.begin(), row.enum_values.end());
    definition.enum_labels.assign(row.enum_labels.begin(), row.enum_labels.end());
    if (!row.no_default)
        definition.set_default_value(default_option(row, definition).release());
    const auto [it, inserted] = table.options.emplace(row.key, std::move(definition));
    if (!inserted)
        bad_row(row, "the key is already in the table");
    return it->second;
}

template <typename E>
std::unique_ptr<ConfigOption> make_enum_option(int32_t value) {
    return std::make_unique<ConfigOptionEnum<E>>(static_cast<E>(value));
}

// The enumerations of the table's single-value options.
template std::unique_ptr<ConfigOption> make_enum_option<AuthorizationType>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<BedType>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<BrimType>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<CounterboreHoleBridgingOption>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<DraftShield>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<EnsureVerticalShellThickness>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<FirstLayerSeq>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<FuzzySkinType>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<GCodeFlavor>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<GCodeThumbnailsFormat>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<GapFillTarget>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<InfillPattern>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<InternalBridgeFilter>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<IroningType>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<NozzleType>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<PerimeterGeneratorType>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<PrintHostType>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<PrintOrder>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<PrintSequence>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<PrinterStructure>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<PrinterTechnology>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<SLADisplayOrientation>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<SLAMaterialSpeed>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<SLAPillarConnectionMode>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<SeamPosition>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<SeamScarfType>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<SlicingMode>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<SupportMaterialInterfacePattern>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<SupportMaterialPattern>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<SupportMaterialStyle>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<SupportType>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<TimelapseType>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<WallDirection>(int32_t);
template std::unique_ptr<ConfigOption> make_enum_option<WallSequence>(int32_t);

} // namespace Plyvex
