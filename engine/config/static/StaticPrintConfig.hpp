#pragma once

// Configurations whose options are typed members named like their keys. Each concrete
// class lists its members once (a member list macro); the same list declares them and
// registers a key accessor for each, and copying is the compiler's member-wise copy, so
// members can never drift from their keys.

#include "engine/config/ConfigBase.hpp"
#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/options/ConfigOptionEnum.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Plyvex {

class StaticConfig : public virtual ConfigBase {
public:
    // Every key of the table that this configuration holds, in table order.
    std::vector<std::string> keys() const override;
};

class StaticPrintConfig : public StaticConfig {
public:
    const ConfigDefinition* def() const override;
    void translate_legacy(std::string& key, std::string& value) const override;
    // The key list of the whole object, whichever base part it is reached through.
    virtual const std::vector<std::string>& cached_keys() const = 0;
};

// An enumeration list member: it carries the key map of its enumeration from the start,
// so that it reads and writes its items as keys like the table's options do.
template <typename E>
class ConfigOptionEnumsOf : public ConfigOptionEnumsGeneric {
public:
    ConfigOptionEnumsOf() { keys_map = &enum_keys_map_of(E{}); }
};

// Key lookup, key list and defaults instance of one class T, built once on first use.
template <class T>
struct StaticConfigCache {
    using Accessor = ConfigOption& (*)(T&);

    std::map<std::string, Accessor> members;
    std::unique_ptr<T> defaults;
    std::vector<std::string> key_list;

    void add(const char* key, Accessor accessor) { members[key] = accessor; }

    ConfigOption* find(const T& object, const std::string& key) const {
        const auto it = members.find(key);
        // The accessor only forms a reference; constness is restored by the caller.
        return it == members.end() ? nullptr : &it->second(const_cast<T&>(object));
    }

    // Keeps `instance` as the defaults; the key list follows the table's key order and
    // holds the members the table defines, each set to its table default.
    void bind_defaults(std::unique_ptr<T> instance, const ConfigDefinition& table) {
        defaults = std::move(instance);
        key_list.clear();
        key_list.reserve(members.size());
        for (const auto& [key, definition] : table.options) {
            const auto it = members.find(key);
            if (it == members.end())
                continue;
            key_list.push_back(key);
            if (definition.default_value)
                it->second(*defaults).set(*definition.default_value);
        }
    }

    // The cache of T, built on first use (thread-safe): the members T registers, bound to the
    // defaults of the table. Defined once for every static configuration class.
    static const StaticConfigCache& instance();
    // Sets every member of `object` to its table default.
    static void set_defaults(T& object);
};

#define PLYVEX_DECLARE_CONFIG_MEMBER(Type, key) Type key;
#define PLYVEX_REGISTER_CONFIG_MEMBER(Type, key)                                                   \
    cache.add(#key, [](Outer& object) -> ConfigOption& { return object.key; });

// The lookup interface of a concrete class over its own cache; its default constructor
// sets every member to its table default.
#define PLYVEX_STATIC_PRINT_CONFIG_INTERFACE(Class)                                                \
public:                                                                                            \
    Class() : Class(0) {                                                                           \
        StaticConfigCache<Class>::set_defaults(*this);                                             \
    }                                                                                              \
    Class(const Class&) = default;                                                                 \
    Class& operator=(const Class&) = default;                                                      \
    ~Class() override = default;                                                                   \
    const ConfigOption* get_option(const std::string& key) const override {                        \
        return cache().find(*this, key);                                                           \
    }                                                                                              \
    ConfigOption* get_option(const std::string& key, bool) override {                              \
        return cache().find(*this, key);                                                           \
    }                                                                                              \
    std::vector<std::string> keys() const override {                                               \
        return cache().key_list;                                                                   \
    }                                                                                              \
    const std::vector<std::string>& cached_keys() const override {                                 \
        return cache().key_list;                                                                   \
    }                                                                                              \
    const ConfigDefinition* def() const override {                                                 \
        return &print_config_def();                                                                \
    }                                                                                              \
    void translate_legacy(std::string& key, std::string& value) const override {                   \
        handle_legacy_option(key, value);                                                          \
    }                                                                                              \
    static const StaticConfigCache<Class>& cache() {                                               \
        return StaticConfigCache<Class>::instance();                                               \
    }                                                                                              \
                                                                                                   \
protected:                                                                                         \
    friend struct StaticConfigCache<Class>;

// Builds every cache of the family in load order; returns 1.
int init_static_print_configs();

} // namespace Plyvex
