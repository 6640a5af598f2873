#pragma once

// An option holding one value of the enumeration T. All enumeration options
// share the type code coEnum, so they are set from and compared with each
// other by number.

#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/EnumKeys.hpp"

#include <type_traits>

namespace Plyvex {

template <typename T>
class ConfigOptionEnum : public ConfigOptionSingle<T> {
    using Stored = std::underlying_type_t<T>;

public:
    ConfigOptionEnum() : ConfigOptionSingle<T>(T{}) {}
    explicit ConfigOptionEnum(T value) : ConfigOptionSingle<T>(value) {}

    static const EnumKeysMap& enum_keys_map() { return enum_keys_map_of(T{}); }
    static const EnumNames& enum_names() { return enum_names_of(T{}); }

    ConfigOptionTypeCode type() const override { return coEnum; }
    int32_t getInt() const override { return static_cast<int32_t>(this->value); }
    // No range test; byte-stored enumerations keep the low 8 bits.
    void setInt(int32_t v) override { this->value = from_int(v); }

    void set(const ConfigOption& rhs) override {
        if (rhs.type() != coEnum)
            throw ConfigurationError("ConfigOptionEnum<T>: Assigning an incompatible type");
        this->value = from_int(rhs.getInt());
    }

    bool equals(const ConfigOption& rhs) const override {
        if (rhs.type() != coEnum)
            throw ConfigurationError("ConfigOptionEnum<T>: Comparing incompatible types");
        return static_cast<Stored>(rhs.getInt()) == static_cast<Stored>(this->value);
    }

    uint64_t hash() const override { return hash_value(static_cast<Stored>(this->value)); }

    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionEnum<T>>(*this);
    }

    // A value without a key (or outside the enumeration) is written as "".
    std::string serialize() const override {
        const EnumNames& names = enum_names();
        const auto index = static_cast<int64_t>(this->value);
        if (index < 0 || index >= static_cast<int64_t>(names.size()))
            return {};
        return names[static_cast<size_t>(index)];
    }

    bool deserialize(const std::string& str, bool = false) override {
        const EnumKeysMap& keys = enum_keys_map();
        const auto it = keys.find(str);
        if (it == keys.end())
            return false;
        this->value = from_int(it->second);
        return true;
    }

private:
    static T from_int(int32_t v) { return static_cast<T>(static_cast<Stored>(v)); }
};

} // namespace Plyvex
