/*
 * Keeps settings as text entries in layers, each with an optional parent that is asked when a key
 * is missing. Lookups climb the chain, while assignment, saving and loading deal with one layer's
 * entries. Setting a parent refuses loops, which is what lets every climb end.
 */
#include <stratum/Settings.h>

#include "engine_api/SettingsBlob.hpp"

#include <scrivo/KVLog.h>

#include <stdexcept>
#include <utility>

namespace stratum {

Settings::Settings(Settings&& other) noexcept
    : parent_(other.parent_), entries_(std::move(other.entries_)) {
    // A moved-from map is valid but unspecified, so it is cleared to leave the source reliably
    // empty.
    other.entries_.clear();
}

Settings& Settings::operator=(const Settings& other) {
    // If the other's parent chain contains this object, the parent is refused and the present one
    // stays, but the entries are still copied.
    setParent(other.parent_);
    if (&other != this)
        entries_ = other.entries_;
    return *this;
}

Settings& Settings::operator=(Settings&& other) noexcept {
    setParent(other.parent_);
    if (&other != this) {
        entries_ = std::move(other.entries_);
        other.entries_.clear();
    }
    return *this;
}

void Settings::add(const std::string& key, const std::string& value) {
    entries_[key] = value;
}

bool Settings::has(const std::string& key) const {
    return getWithoutLimiting(key) != nullptr;
}

const std::string* Settings::getWithoutLimiting(const std::string& key) const {
    // The nearest layer wins, and an empty value counts as found. Parents are plain pointers, so a
    // parent must outlive the layers that refer to it.
    for (const Settings* layer = this; layer; layer = layer->parent_) {
        auto found = layer->entries_.find(key);
        if (found != layer->entries_.end())
            return &found->second;
    }
    return nullptr;
}

std::string Settings::getString(const std::string& key) const {
    if (const std::string* value = getWithoutLimiting(key))
        return *value;
    scrivo::KVLog::Instance().error("Settings::getString key [{}] not found.", key);
    throw std::out_of_range("Settings::getString: no value for the key \"" + key + "\"");
}

bool Settings::setParent(Settings* parent) {
    // With B as A's parent, B.setParent(A) walks A, then meets B and is refused. A null parent
    // skips the loop and detaches the layer.
    for (const Settings* layer = parent; layer; layer = layer->parent_) {
        if (layer == this) {
            scrivo::KVLog::Instance().error("Settings::setParent refused: the parent chain "
                                            "would lead back to the settings themselves.");
            return false;
        }
    }
    parent_ = parent;
    return true;
}

void Settings::save(std::fstream& out) const {
    BinaryWriter writer(out);
    write_settings_blob(writer, *this);
}

void Settings::save(std::ofstream& out) const {
    BinaryWriter writer(out);
    write_settings_blob(writer, *this);
}

bool Settings::load(std::fstream& in) {
    BinaryReader reader(in);
    // Through this stream type entries with an empty key or value are dropped; the ifstream
    // overload keeps them.
    return read_settings_blob(reader, *this, false);
}

bool Settings::load(std::ifstream& in) {
    BinaryReader reader(in);
    return read_settings_blob(reader, *this, true);
}

bool read_settings_blob(BinaryReader& reader, Settings& settings, bool keep_empty) {
    // Each entry takes at least its two lengths.
    int32_t count = 0;
    if (!reader.read_count(count, 2 * sizeof(int32_t)))
        return false;
    std::string key;
    std::string value;
    for (int32_t i = 0; i < count; ++i) {
        if (!reader.read_string(key) || !reader.read_string(value))
            return false;
        // A key that occurs twice in the blob, or is already in the settings, ends with the value
        // read last.
        if (keep_empty || (!key.empty() && !value.empty()))
            settings.add(key, value);
    }
    return true;
}

void write_settings_blob(BinaryWriter& writer, const Settings& settings) {
    // Parent entries are not written, so a saved layer holds just its own.
    writer.write_u32(static_cast<uint32_t>(settings.entries().size()));
    for (const auto& [key, value] : settings.entries()) {
        writer.write_string(key);
        writer.write_string(value);
    }
}

} // namespace stratum
