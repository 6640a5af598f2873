/*
 * Implements list options over a std::vector of items: filling them from other options, growing
 * them, testing for nil and laying one list over another. Code that does not know the item type
 * uses the abstract base; the template does the work and reaches type-specific behaviour through
 * the overloaded item helpers. Type codes are checked before each downcast, and a list's code is
 * its scalar's code plus coVectorType. The first item has a special role, as it fills new places
 * and answers for indexes past the end.
 */
#pragma once

// List-valued options: the vector interface and the operations every item
// type shares (list building, resizing, nil items and overrides).

#include "engine/config/options/ConfigOptionScalars.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

namespace Plyvex {

// Interface to a list without its item type. The using declarations keep the base class's set and
// is_nil visible, since the overloads declared here would otherwise hide them.
class ConfigOptionVectorBase : public ConfigOption {
public:
    using ConfigOption::is_nil;
    using ConfigOption::set;

    // The text of each item, as `serialize` writes it between separators.
    virtual std::vector<std::string> serialize_items() const = 0;
    // One item from each option: a vector's first item or a scalar's value.
    virtual void set(const std::vector<const ConfigOption*>& rhs) = 0;
    // Item i becomes item j of rhs (its first item when j is past its end) or
    // rhs's value; a list shorter than i + 1 first grows with its first item.
    virtual void set_at(const ConfigOption& rhs, size_t i, size_t j) = 0;
    // Grows with copies of the first item, or of `opt_default` when empty.
    virtual void resize(size_t n, const ConfigOption* opt_default = nullptr) = 0;
    virtual void clear() = 0;
    virtual size_t size() const = 0;
    virtual bool empty() const = 0;
    virtual bool is_nil(size_t idx) const = 0;
};

// Nil markers of nullable vectors, by item type. Strings and points have none.
inline constexpr int32_t nil_int = std::numeric_limits<int32_t>::max();
// Fits because boolean lists store uint8_t items, which leave room for a third state beside 0 and
// 1.
inline constexpr uint8_t nil_bool = 255;

// Any NaN counts as nil, whatever its bits. A comparison with == could not find it, because NaN is
// unequal even to itself.
inline bool item_is_nil(double v) {
    return std::isnan(v);
}
// Only the number decides; the percent flag of a nil item has no meaning.
inline bool item_is_nil(const FloatOrPercent& v) {
    return std::isnan(v.value);
}
// Enumeration lists store int32_t too, so 2147483647 cannot serve as an ordinary number in either
// kind of nullable list.
inline bool item_is_nil(int32_t v) {
    return v == nil_int;
}
inline bool item_is_nil(uint8_t v) {
    return v == nil_bool;
}
// Strings have no reserved value, so even an empty string is an ordinary item.
inline bool item_is_nil(const std::string&) {
    return false;
}
inline bool item_is_nil(const Eigen::Vector2d&) {
    return false;
}

// Lets the whole-list is_nil answer at compile time for item types without a marker. A new item
// type counts as having one unless it is excluded here.
template <typename T>
inline constexpr bool item_has_nil =
    !std::is_same_v<T, std::string> && !std::is_same_v<T, Eigen::Vector2d>;

// Overload resolution prefers this and the point version to the template below. Two nil items
// compare unequal here because NaN differs from itself; nullable lists that need them equal
// override equals.
inline bool item_equal(const FloatOrPercent& a, const FloatOrPercent& b) {
    return a.value == b.value && a.percent == b.percent;
}
inline bool item_equal(const Eigen::Vector2d& a, const Eigen::Vector2d& b) {
    return a.x() == b.x() && a.y() == b.y();
}
template <typename T>
bool item_equal(const T& a, const T& b) {
    return a == b;
}

// These overloads must agree with item_equal: whatever it compares has to go into the hash and
// nothing else.
inline uint64_t item_hash(double v) {
    return hash_value(v);
}
inline uint64_t item_hash(int32_t v) {
    return hash_value(v);
}
inline uint64_t item_hash(uint8_t v) {
    return hash_value(v);
}
inline uint64_t item_hash(const std::string& v) {
    return hash_value(std::string_view(v));
}
// Same formula as ConfigOptionFloatOrPercent::hash, so an item and a scalar with equal number and
// flag hash alike.
inline uint64_t item_hash(const FloatOrPercent& v) {
    const uint64_t h = hash_value(v.value);
    return v.percent ? h ^ percent_hash_flag : h;
}
inline uint64_t item_hash(const Eigen::Vector2d& v) {
    return hash_combine(hash_value(v.x()), hash_value(v.y()));
}

// The value a scalar option of the element type supplies as an item (an
// enumeration its number).
inline void scalar_item(const ConfigOption& opt, double& item) {
    item = opt.getFloat();
}
// getInt serves integer and enumeration options alike, so the option's class does not matter here.
inline void scalar_item(const ConfigOption& opt, int32_t& item) {
    item = opt.getInt();
}
inline void scalar_item(const ConfigOption& opt, uint8_t& item) {
    item = opt.getBool() ? 1 : 0;
}
// The cast is unchecked, as in the overloads for float-or-percent and point items: the caller must
// have matched the type codes first.
inline void scalar_item(const ConfigOption& opt, std::string& item) {
    item = static_cast<const ConfigOptionString&>(opt).value;
}
inline void scalar_item(const ConfigOption& opt, FloatOrPercent& item) {
    const auto& scalar = static_cast<const ConfigOptionFloatOrPercent&>(opt);
    item = FloatOrPercent{scalar.value, scalar.percent};
}
inline void scalar_item(const ConfigOption& opt, Eigen::Vector2d& item) {
    item = static_cast<const ConfigOptionPoint&>(opt).value;
}

// T is the stored item type, which several type codes may share. The derived class supplies type()
// and the text forms.
template <typename T>
class ConfigOptionVector : public ConfigOptionVectorBase {
public:
    // Public; the derived classes read and fill it directly.
    std::vector<T> values;

    ConfigOptionVector() = default;
    explicit ConfigOptionVector(std::vector<T> values) : values(std::move(values)) {}
    // Gives n copies when called with parentheses. With integer items a braced {3, 7} picks the
    // initializer-list constructor instead and gives the two items 3 and 7.
    ConfigOptionVector(size_t n, const T& value) : values(n, value) {}
    ConfigOptionVector(std::initializer_list<T> values) : values(values) {}

    // Replaces the whole list, length included.
    void set(const ConfigOption& rhs) override {
        if (rhs.type() != this->type())
            throw ConfigurationError("ConfigOptionVector: Assigning an incompatible type");
        values = same_vector(rhs).values;
    }

    // Builds the list with one item per option, in the order given. Lists and scalars may be
    // mixed: from the list {4,5} and the scalar 9 it gives {4,9}.
    void set(const std::vector<const ConfigOption*>& rhs) override {
        values.clear();
        values.reserve(rhs.size());
        for (const ConfigOption* opt : rhs) {
            if (opt->type() == this->type()) {
                const auto& other = same_vector(*opt);
                // An empty list has no first item to give, and front() on it would be undefined.
                if (other.values.empty())
                    throw ConfigurationError(
                        "ConfigOptionVector::set(): Assigning from an empty vector");
                values.push_back(other.values.front());
            } else if (opt->type() + coVectorType == this->type()) {
                // The code sum matched, so the option is the scalar counterpart and the unchecked
                // casts in scalar_item are valid.
                values.push_back(item_of_scalar(*opt));
            } else {
                throw ConfigurationError(
                    "ConfigOptionVector::set():: Assigning an incompatible type");
            }
        }
    }

    void set_at(const ConfigOption& rhs, size_t i, size_t j) override {
        // Grows up to and including i: {5,6} with i = 3 becomes {5,6,5,5} before item 3 is
        // assigned. An empty list throws, having nothing to copy.
        if (i >= values.size()) {
            if (values.empty())
                throw ConfigurationError(
                    "ConfigOptionVector::set_at(): No first item to extend an empty vector with");
            const T first = values.front();
            values.resize(i + 1, first);
        }
        if (rhs.type() == this->type()) {
            const auto& other = same_vector(rhs);
            if (other.values.empty())
                throw ConfigurationError(
                    "ConfigOptionVector::set_at(): Assigning from an empty vector");
            // With rhs {1,2}, j = 1 takes 2, while j = 4 falls back to the first item, 1.
            values[i] = j < other.values.size() ? other.values[j] : other.values.front();
        } else if (rhs.type() + coVectorType == this->type()) {
            values[i] = item_of_scalar(rhs);
        } else {
            throw ConfigurationError(
                "ConfigOptionVector::set_at(): Assigning an incompatible type");
        }
    }

    // Shrinking cuts the end off. Growing {1,2} to 4 gives {1,2,1,1}; the default is not looked at
    // while the list has an item of its own.
    void resize(size_t n, const ConfigOption* opt_default = nullptr) override {
        if (n <= values.size()) {
            values.resize(n);
            return;
        }
        if (!values.empty()) {
            const T first = values.front();
            values.resize(n, first);
            return;
        }
        // Reached only when an empty list has to grow. Resizing an empty list to 0 returned
        // earlier and needs no default.
        if (opt_default == nullptr)
            throw ConfigurationError("ConfigOptionVector::resize(): No default value provided.");
        T fill{};
        if (opt_default->type() == this->type()) {
            const auto& other = same_vector(*opt_default);
            if (other.values.empty())
                throw ConfigurationError("ConfigOptionVector::resize(): The default vector holds "
                                         "no item to extend with.");
            // Only the default's first item is used: an empty list resized to 3 with the default
            // {7,8} becomes {7,7,7}.
            fill = other.values.front();
        } else if (opt_default->type() + coVectorType == this->type()) {
            fill = item_of_scalar(*opt_default);
        } else {
            throw ConfigurationError(
                "ConfigOptionVector::resize(): Extending with an incompatible type.");
        }
        values.assign(n, fill);
    }

    void clear() override { values.clear(); }
    size_t size() const override { return values.size(); }
    bool empty() const override { return values.empty(); }

    // True when every item is nil, so also for an empty list.
    bool is_nil() const override {
        // String and point lists answer false even when empty, unlike the other lists.
        if constexpr (!item_has_nil<T>)
            return false;
        return std::all_of(values.begin(), values.end(), [](const T& v) { return item_is_nil(v); });
    }

    // Tests the marker whether or not the list is nullable. Unlike get_at, an index past the end
    // throws instead of falling back to the first item.
    bool is_nil(size_t idx) const override {
        if (idx >= values.size())
            throw ConfigurationError("ConfigOptionVector::is_nil(): Index out of range");
        return item_is_nil(values[idx]);
    }

    // Item i, or the first item when i is past the end (per-extruder lists).
    const T& get_at(size_t i) const {
        // The fallback needs a first item, so an empty list throws for any index.
        if (values.empty())
            throw ConfigurationError("ConfigOptionVector::get_at(): The vector is empty");
        return i < values.size() ? values[i] : values.front();
    }

    // Equal lengths and pairwise equal items.
    bool equals(const ConfigOption& rhs) const override {
        const std::vector<T>& other =
            comparable_items(rhs, "ConfigOptionVector: Comparing incompatible types");
        // The form with both end iterators also compares lengths; without the second end, a
        // shorter `other` would be read past its end.
        return std::equal(values.begin(), values.end(), other.begin(), other.end(),
                          [](const T& a, const T& b) { return item_equal(a, b); });
    }

    // Folds the items in list order, starting from 0, which is also the hash of an empty list.
    uint64_t hash() const override {
        uint64_t seed = 0;
        for (const T& v : values)
            seed = hash_combine(seed, item_hash(v));
        return seed;
    }

    // Tells whether rhs has something to say against this list, without changing it. This list
    // must not be nullable. In a nullable rhs nil means "no opinion" and is skipped: {10,20} is
    // not overridden by {nil,20} but is by {nil,30}.
    bool overriden_by(const ConfigOption& rhs) const override {
        if (this->nullable())
            throw ConfigurationError("Cannot override a nullable ConfigOption.");
        if (rhs.type() != this->type())
            throw ConfigurationError(
                "ConfigOptionVector.overriden_by() applied to different types.");
        if (!rhs.nullable())
            return !(*this == rhs);
        const std::vector<T>& other = same_vector(rhs).values;
        const size_t common = std::min(values.size(), other.size());
        for (size_t i = 0; i < common; ++i)
            if (!item_is_nil(other[i]) && !item_equal(other[i], values[i]))
                return true;
        // Items of rhs beyond this list's end have nothing to be compared with, so one that is not
        // nil is enough.
        for (size_t i = common; i < other.size(); ++i)
            if (!item_is_nil(other[i]))
                return true;
        return false;
    }

    // Takes rhs's items; a nil item of a nullable rhs resets the item to this
    // option's first value. True when any item was taken from rhs.
    bool apply_override(const ConfigOption& rhs) override {
        if (this->nullable())
            throw ConfigurationError("Cannot override a nullable ConfigOption.");
        if (rhs.type() != this->type())
            throw ConfigurationError(
                "ConfigOptionVector.apply_override() applied to different types.");
        const std::vector<T>& other = same_vector(rhs).values;
        if (!rhs.nullable()) {
            // Equal lists are left alone and reported as not overridden.
            if (*this == rhs)
                return false;
            values = other;
            return true;
        }
        // With no item here there is no fill value, and with none in rhs nothing to take, so the
        // list stays as it is.
        if (std::min(values.size(), other.size()) == 0)
            return false;
        // Copied before the loop, because item 0 may be overwritten while later nil items still
        // need the original first value.
        const T fill = values.front();
        // The result takes rhs's length. For example {10,20} under {nil,30,nil} becomes {10,30,10}
        // and the call returns true.
        values.resize(other.size(), fill);
        bool taken = false;
        for (size_t i = 0; i < other.size(); ++i) {
            if (item_is_nil(other[i])) {
                values[i] = fill;
            } else {
                values[i] = other[i];
                taken = true;
            }
        }
        return taken;
    }

protected:
    // Options of one vector code always hold items of the same type.
    static const ConfigOptionVector<T>& same_vector(const ConfigOption& opt) {
        // An unchecked cast: callers compare the type codes first.
        return static_cast<const ConfigOptionVector<T>&>(opt);
    }

    // rhs's items once its type code is this option's; throws `message` otherwise.
    const std::vector<T>& comparable_items(const ConfigOption& rhs, const char* message) const {
        if (rhs.type() != this->type())
            throw ConfigurationError(message);
        return same_vector(rhs).values;
    }

    // Requires that the option's code plus coVectorType is this list's code, since scalar_item
    // does not test it.
    static T item_of_scalar(const ConfigOption& opt) {
        T item;
        scalar_item(opt, item);
        return item;
    }
};

} // namespace Plyvex
