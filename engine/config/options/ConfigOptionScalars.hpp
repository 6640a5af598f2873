/*
 * Defines the options that hold exactly one value, with copying and comparing in a common template
 * and the text forms in the concrete classes. Callers work through the ConfigOption interface; set
 * and equals compare the virtual type codes first and only then downcast to reach the stored
 * value. Percent builds on float, float-or-percent on percent and the generic enumeration on int,
 * so a change to a base member reaches the derived classes that do not override it.
 */
#pragma once

// Scalar option values: one value of a fixed type per option.

#include "engine/config/Exception.hpp"
#include "engine/config/options/ConfigOption.hpp"
#include "engine/config/options/EnumKeysMap.hpp"
#include "engine/config/options/FloatOrPercent.hpp"
#include "engine/config/options/OptionHash.hpp"

#include <Eigen/Core>

#include <string>
#include <utility>

namespace Plyvex {

// Base for one stored T. The type code is left to the derived class, and the casts below are valid
// only if every option with that code stores the same T. A class that adds fields or shares its
// code with another class must therefore override set and equals, as ConfigOptionFloatOrPercent
// and ConfigOptionEnumGeneric do.
template <typename T>
class ConfigOptionSingle : public ConfigOption {
public:
    // Public, and read directly by the list helpers for string, float-or-percent and point items.
    T value;

    explicit ConfigOptionSingle(T value) : value(std::move(value)) {}

    // Codes must match exactly: a percent option does not accept a float option, although both
    // store a double.
    void set(const ConfigOption& rhs) override {
        if (rhs.type() != this->type())
            throw ConfigurationError("ConfigOptionSingle: Assigning an incompatible type");
        // Setting an option from itself leaves the value untouched.
        if (&rhs != this)
            value = static_cast<const ConfigOptionSingle<T>&>(rhs).value;
    }

    // Throws on a different type instead of answering false, so callers must compare only options
    // of one type.
    bool equals(const ConfigOption& rhs) const override {
        if (rhs.type() != this->type())
            throw ConfigurationError("ConfigOptionSingle: Comparing incompatible types");
        return value == static_cast<const ConfigOptionSingle<T>&>(rhs).value;
    }
};

// Also the base of the percent options, which inherit getFloat. Its deserialize asks type()
// whether a "%" is allowed.
class ConfigOptionFloat : public ConfigOptionSingle<double> {
public:
    ConfigOptionFloat() : ConfigOptionSingle<double>(0.) {}
    explicit ConfigOptionFloat(double value) : ConfigOptionSingle<double>(value) {}

    ConfigOptionTypeCode type() const override { return coFloat; }
    double getFloat() const override { return value; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionFloat>(*this);
    }
    // Percent options inherit this, so a float and a percent option with the same number hash
    // alike.
    uint64_t hash() const override { return hash_value(value); }
    std::string serialize() const override;
    bool deserialize(const std::string& str, bool append = false) override;
};

// `value` is a number of percent: 15 means 15 %.
class ConfigOptionPercent : public ConfigOptionFloat {
public:
    ConfigOptionPercent() = default;
    explicit ConfigOptionPercent(double value) : ConfigOptionFloat(value) {}

    // This code also steers the inherited deserialize, set and equals, which all ask type().
    ConfigOptionTypeCode type() const override { return coPercent; }
    // Needed in each subclass: the inherited clone would build a plain ConfigOptionFloat and lose
    // the type code.
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionPercent>(*this);
    }
    std::string serialize() const override;
};

// Holds either a plain number or a percentage. The inherited getFloat returns the bare number in
// both cases, so a caller must look at the flag to know what it means.
class ConfigOptionFloatOrPercent : public ConfigOptionPercent {
public:
    // True when `value` is a number of percent, false when it is a plain number.
    bool percent = false;

    // Starts as a plain 0, not as 0 %.
    ConfigOptionFloatOrPercent() = default;
    ConfigOptionFloatOrPercent(double value, bool percent)
        : ConfigOptionPercent(value), percent(percent) {}

    ConfigOptionTypeCode type() const override { return coFloatOrPercent; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionFloatOrPercent>(*this);
    }
    void set(const ConfigOption& rhs) override;
    bool equals(const ConfigOption& rhs) const override;
    uint64_t hash() const override;
    std::string serialize() const override;
    bool deserialize(const std::string& str, bool append = false) override;
};

// Also the base of ConfigOptionEnumGeneric, which inherits getInt, setInt and hash and so handles
// its value by number.
class ConfigOptionInt : public ConfigOptionSingle<int32_t> {
public:
    ConfigOptionInt() : ConfigOptionSingle<int32_t>(0) {}
    explicit ConfigOptionInt(int32_t value) : ConfigOptionSingle<int32_t>(value) {}

    ConfigOptionTypeCode type() const override { return coInt; }
    int32_t getInt() const override { return value; }
    void setInt(int32_t v) override { value = v; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionInt>(*this);
    }
    uint64_t hash() const override { return hash_value(value); }
    std::string serialize() const override;
    bool deserialize(const std::string& str, bool append = false) override;
};

// An enumeration value whose texts come from a key map it does not own; the
// option table hands every option of an enumeration its map.
class ConfigOptionEnumGeneric : public ConfigOptionInt {
public:
    // Must outlive this option and its clones, since a clone copies the pointer. While it is null,
    // serialize gives "" and deserialize refuses all text.
    const EnumKeysMap* keys_map = nullptr;

    ConfigOptionEnumGeneric() = default;
    // The number is not checked against the map; one without a key is kept and serializes as "".
    ConfigOptionEnumGeneric(const EnumKeysMap* keys_map, int32_t value)
        : ConfigOptionInt(value), keys_map(keys_map) {}

    // The code is shared with ConfigOptionEnum<T>, which stores a T and not an int32_t. That is
    // why set and equals are overridden to go through getInt.
    ConfigOptionTypeCode type() const override { return coEnum; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionEnumGeneric>(*this);
    }
    void set(const ConfigOption& rhs) override;
    bool equals(const ConfigOption& rhs) const override;
    std::string serialize() const override;
    bool deserialize(const std::string& str, bool append = false) override;
};

// Holds the raw text; escapes exist only in the serialized form.
class ConfigOptionString : public ConfigOptionSingle<std::string> {
public:
    ConfigOptionString() : ConfigOptionSingle<std::string>(std::string()) {}
    explicit ConfigOptionString(std::string value)
        : ConfigOptionSingle<std::string>(std::move(value)) {}

    ConfigOptionTypeCode type() const override { return coString; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionString>(*this);
    }
    uint64_t hash() const override { return hash_value(std::string_view(value)); }
    std::string serialize() const override;
    bool deserialize(const std::string& str, bool append = false) override;
};

// A point in unscaled millimetres.
class ConfigOptionPoint : public ConfigOptionSingle<Eigen::Vector2d> {
public:
    // Eigen leaves a default-constructed vector uninitialised, so the zero is given explicitly.
    ConfigOptionPoint() : ConfigOptionSingle<Eigen::Vector2d>(Eigen::Vector2d::Zero()) {}
    explicit ConfigOptionPoint(const Eigen::Vector2d& value)
        : ConfigOptionSingle<Eigen::Vector2d>(value) {}

    ConfigOptionTypeCode type() const override { return coPoint; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionPoint>(*this);
    }
    // Combines x and then y, as item_hash does for points in a list.
    uint64_t hash() const override;
    std::string serialize() const override;
    bool deserialize(const std::string& str, bool append = false) override;
};

// The three-coordinate counterpart of ConfigOptionPoint, with its own type code, so neither can be
// set from or compared with the other.
class ConfigOptionPoint3 : public ConfigOptionSingle<Eigen::Vector3d> {
public:
    ConfigOptionPoint3() : ConfigOptionSingle<Eigen::Vector3d>(Eigen::Vector3d::Zero()) {}
    explicit ConfigOptionPoint3(const Eigen::Vector3d& value)
        : ConfigOptionSingle<Eigen::Vector3d>(value) {}

    ConfigOptionTypeCode type() const override { return coPoint3; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionPoint3>(*this);
    }
    uint64_t hash() const override;
    std::string serialize() const override;
    bool deserialize(const std::string& str, bool append = false) override;
};

// Overrides getBool alone among the number getters; scalar_item uses it to turn the value into a
// list item of 1 or 0.
class ConfigOptionBool : public ConfigOptionSingle<bool> {
public:
    ConfigOptionBool() : ConfigOptionSingle<bool>(false) {}
    explicit ConfigOptionBool(bool value) : ConfigOptionSingle<bool>(value) {}

    ConfigOptionTypeCode type() const override { return coBool; }
    bool getBool() const override { return value; }
    std::unique_ptr<ConfigOption> clone() const override {
        return std::make_unique<ConfigOptionBool>(*this);
    }
    uint64_t hash() const override { return hash_value(value); }
    // Writes exactly the two texts that deserialize accepts.
    std::string serialize() const override { return value ? "1" : "0"; }
    bool deserialize(const std::string& str, bool append = false) override;
};

} // namespace Plyvex
