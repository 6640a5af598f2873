#pragma once

// The abstract option value: every configuration value of the engine is held
// as one of the classes derived from ConfigOption, each answering one type code.

#include <cstdint>
#include <memory>
#include <string>

namespace Plyvex {

// A vector code is its element's code plus the vector flag.
inline constexpr int32_t coVectorType = 0x4000;

enum ConfigOptionTypeCode : int32_t {
    coNone = 0,
    coFloat = 1,
    coInt = 2,
    coString = 3,
    coPercent = 4,
    coFloatOrPercent = 5,
    coPoint = 6,
    coPoint3 = 7,
    coBool = 8,
    coEnum = 9,
    coFloats = coFloat + coVectorType,
    coInts = coInt + coVectorType,
    coStrings = coString + coVectorType,
    coPercents = coPercent + coVectorType,
    coFloatsOrPercents = coFloatOrPercent + coVectorType,
    coPoints = coPoint + coVectorType,
    coBools = coBool + coVectorType,
    coEnums = coEnum + coVectorType,
};

inline constexpr bool is_vector_type(int32_t type) {
    return (type & coVectorType) != 0;
}

class ConfigOption {
public:
    virtual ~ConfigOption() = default;

    virtual ConfigOptionTypeCode type() const = 0;
    virtual std::string serialize() const = 0;
    // Reads `str`; vectors keep their items when `append` is set. False when
    // the text cannot be read.
    virtual bool deserialize(const std::string& str, bool append = false) = 0;
    virtual std::unique_ptr<ConfigOption> clone() const = 0;
    virtual void set(const ConfigOption& rhs) = 0;

    virtual int32_t getInt() const;
    virtual double getFloat() const;
    virtual bool getBool() const;
    virtual void setInt(int32_t value);

    // Throws ConfigurationError when rhs is of another type. A single
    // non-virtual operator keeps comparisons of two different option classes
    // unambiguous.
    virtual bool equals(const ConfigOption& rhs) const = 0;
    bool operator==(const ConfigOption& rhs) const { return equals(rhs); }
    bool operator!=(const ConfigOption& rhs) const { return !equals(rhs); }
    virtual uint64_t hash() const = 0;

    virtual bool nullable() const { return false; }
    virtual bool is_nil() const { return false; }
    // Whether applying `rhs` as an override would change this option.
    virtual bool overriden_by(const ConfigOption& rhs) const;
    virtual bool apply_override(const ConfigOption& rhs);

protected:
    ConfigOption() = default;
    ConfigOption(const ConfigOption&) = default;
    ConfigOption& operator=(const ConfigOption&) = default;
};

} // namespace Plyvex
