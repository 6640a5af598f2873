#pragma once

// The concrete list options. The template flag makes a class nullable: its
// items may hold the nil marker, written "nil" in the text form.

#include "engine/config/options/ConfigOptionVector.hpp"

namespace Plyvex {

template <bool NULLABLE>
class ConfigOptionFloatsTempl : public ConfigOptionVector<double> {
public:
    using ConfigOptionVector<double>::ConfigOptionVector;

    ConfigOptionTypeCode type() const override { return coFloats; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionFloatsTempl>(*this);
    }
    bool nullable() const override { return NULLABLE; }
    bool equals(const ConfigOption& rhs) const override;
    std::string serialize() const override;
    std::vector<std::string> serialize_items() const override;
    bool deserialize(const std::string& str, bool append = false) override;
};

// Items are numbers of percent.
template <bool NULLABLE>
class ConfigOptionPercentsTempl : public ConfigOptionFloatsTempl<NULLABLE> {
public:
    using ConfigOptionFloatsTempl<NULLABLE>::ConfigOptionFloatsTempl;

    ConfigOptionTypeCode type() const override { return coPercents; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionPercentsTempl>(*this);
    }
    std::string serialize() const override;
    std::vector<std::string> serialize_items() const override;
};

template <bool NULLABLE>
class ConfigOptionFloatsOrPercentsTempl : public ConfigOptionVector<FloatOrPercent> {
public:
    using ConfigOptionVector<FloatOrPercent>::ConfigOptionVector;

    ConfigOptionTypeCode type() const override { return coFloatsOrPercents; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionFloatsOrPercentsTempl>(*this);
    }
    bool nullable() const override { return NULLABLE; }
    bool equals(const ConfigOption& rhs) const override;
    std::string serialize() const override;
    std::vector<std::string> serialize_items() const override;
    bool deserialize(const std::string& str, bool append = false) override;
};

template <bool NULLABLE>
class ConfigOptionIntsTempl : public ConfigOptionVector<int32_t> {
public:
    using ConfigOptionVector<int32_t>::ConfigOptionVector;

    ConfigOptionTypeCode type() const override { return coInts; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionIntsTempl>(*this);
    }
    bool nullable() const override { return NULLABLE; }
    std::string serialize() const override;
    std::vector<std::string> serialize_items() const override;
    bool deserialize(const std::string& str, bool append = false) override;
};

// Enumeration values read and written through a key map the option does not
// own. Both variants derive from the plain integer list.
template <bool NULLABLE>
class ConfigOptionEnumsGenericTempl : public ConfigOptionIntsTempl<false> {
public:
    const EnumKeysMap* keys_map = nullptr;

    using ConfigOptionIntsTempl<false>::ConfigOptionIntsTempl;
    using ConfigOptionIntsTempl<false>::set;

    ConfigOptionTypeCode type() const override { return coEnums; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionEnumsGenericTempl>(*this);
    }
    bool nullable() const override { return NULLABLE; }
    // Takes the items of an option of this very class; keeps its own key map.
    void set(const ConfigOption& rhs) override;
    std::string serialize() const override;
    std::vector<std::string> serialize_items() const override;
    bool deserialize(const std::string& str, bool append = false) override;
};

// How the bool list reader treats a word other than "1", "0" and "nil".
enum BoolFallback : int32_t {
    bfNone = 0, // the read fails
    bfWord = 1, // a keyword-like word becomes what parse_bool_word says
    bfTrue = 2, // a keyword-like word becomes true
};

enum BoolsReadResult : int32_t {
    brLoaded = 0,
    brSubstituted = 1, // at least one item came from the fallback
    brFailed = 2,
};

// Items are bytes: 0 false, 1 true, 255 nil.
template <bool NULLABLE>
class ConfigOptionBoolsTempl : public ConfigOptionVector<uint8_t> {
public:
    ConfigOptionBoolsTempl() = default;
    explicit ConfigOptionBoolsTempl(std::vector<uint8_t> values)
        : ConfigOptionVector<uint8_t>(std::move(values)) {}
    ConfigOptionBoolsTempl(size_t n, bool value) : ConfigOptionVector<uint8_t>(n, value ? 1 : 0) {}
    ConfigOptionBoolsTempl(std::initializer_list<bool> values) {
        this->values.reserve(values.size());
        for (bool v : values)
            this->values.push_back(v ? 1 : 0);
    }

    ConfigOptionTypeCode type() const override { return coBools; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionBoolsTempl>(*this);
    }
    bool nullable() const override { return NULLABLE; }
    std::string serialize() const override;
    std::vector<std::string> serialize_items() const override;
    // Reads with `bfNone`; true only when every item was "1", "0" or nil.
    bool deserialize(const std::string& str, bool append = false) override;
    BoolsReadResult read_with_fallback(const std::string& str, bool append, BoolFallback fallback);
};

// Points in unscaled millimetres, written "x" between coordinates.
class ConfigOptionPoints : public ConfigOptionVector<Eigen::Vector2d> {
public:
    using ConfigOptionVector<Eigen::Vector2d>::ConfigOptionVector;

    ConfigOptionTypeCode type() const override { return coPoints; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionPoints>(*this);
    }
    std::string serialize() const override;
    std::vector<std::string> serialize_items() const override;
    bool deserialize(const std::string& str, bool append = false) override;
};

// Written as a ";" separated list, since items may hold commas.
class ConfigOptionStrings : public ConfigOptionVector<std::string> {
public:
    using ConfigOptionVector<std::string>::ConfigOptionVector;

    ConfigOptionTypeCode type() const override { return coStrings; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionStrings>(*this);
    }
    std::string serialize() const override;
    // The items as they are, neither escaped nor quoted.
    std::vector<std::string> serialize_items() const override { return values; }
    bool deserialize(const std::string& str, bool append = false) override;
};

using ConfigOptionFloats = ConfigOptionFloatsTempl<false>;
using ConfigOptionFloatsNullable = ConfigOptionFloatsTempl<true>;
using ConfigOptionPercents = ConfigOptionPercentsTempl<false>;
using ConfigOptionPercentsNullable = ConfigOptionPercentsTempl<true>;
using ConfigOptionFloatsOrPercents = ConfigOptionFloatsOrPercentsTempl<false>;
using ConfigOptionFloatsOrPercentsNullable = ConfigOptionFloatsOrPercentsTempl<true>;
using ConfigOptionInts = ConfigOptionIntsTempl<false>;
using ConfigOptionIntsNullable = ConfigOptionIntsTempl<true>;
using ConfigOptionEnumsGeneric = ConfigOptionEnumsGenericTempl<false>;
using ConfigOptionEnumsGenericNullable = ConfigOptionEnumsGenericTempl<true>;
using ConfigOptionBools = ConfigOptionBoolsTempl<false>;
using ConfigOptionBoolsNullable = ConfigOptionBoolsTempl<true>;

extern template class ConfigOptionFloatsTempl<false>;
extern template class ConfigOptionFloatsTempl<true>;
extern template class ConfigOptionPercentsTempl<false>;
extern template class ConfigOptionPercentsTempl<true>;
extern template class ConfigOptionFloatsOrPercentsTempl<false>;
extern template class ConfigOptionFloatsOrPercentsTempl<true>;
extern template class ConfigOptionIntsTempl<false>;
extern template class ConfigOptionIntsTempl<true>;
extern template class ConfigOptionEnumsGenericTempl<false>;
extern template class ConfigOptionEnumsGenericTempl<true>;
extern template class ConfigOptionBoolsTempl<false>;
extern template class ConfigOptionBoolsTempl<true>;

} // namespace Plyvex
