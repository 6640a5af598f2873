#pragma once

// Settings blocks of the model's objects, volumes, materials and layer ranges: a print
// configuration with a timestamp that changes on every edit.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/model/ObjectBase.hpp"

#include <cstdint>
#include <string>

namespace Plyvex {

// The next value of the settings timestamp counter (it starts at 1, so the first fresh
// timestamp is 2).
uint64_t next_settings_timestamp();

class ModelConfig {
public:
    DynamicPrintConfig config;

    ModelConfig() = default;
    ModelConfig(const ModelConfig&) = default;
    ModelConfig& operator=(const ModelConfig&) = default;
    virtual ~ModelConfig() = default;

    virtual uint64_t timestamp() const { return timestamp_; }
    // Marks the settings as changed.
    void touch() { timestamp_ = next_settings_timestamp(); }
    // Copies options and timestamp when the timestamps differ; equal timestamps mean
    // equal settings, so nothing is copied then.
    void assign(const ModelConfig& other);
    // Sets the option from its text (legacy keys translated, unknown keys
    // dropped into the log) and marks the settings as changed.
    void set_from_text(const std::string& key, const std::string& text, SubstitutionLog& log);

private:
    uint64_t timestamp_ = 1;
};

// The settings block of an object, volume or material: identified, so that the print's
// copy of the model can tell which block is which.
class ModelConfigObject : public ObjectBase, public ModelConfig {
public:
    ModelConfigObject() = default;
    // A target for a copy (id 0).
    explicit ModelConfigObject(uint64_t id) : ObjectBase(id) {}
    ModelConfigObject(const ModelConfigObject&) = default;
    ModelConfigObject& operator=(const ModelConfigObject&) = default;

    uint64_t timestamp() const override { return ModelConfig::timestamp(); }
};

// Stores `text` under `key` in the holder's configuration (see config_set_option_text),
// then gives the holder a fresh timestamp. Returns whether the text was read; does
// nothing without a holder.
bool settings_set_option_text(ModelConfig* holder, const std::string& key, const std::string& text);

} // namespace Plyvex
