#pragma once
// One layer of key/value print settings handed over by the host. A lookup
// that misses in this layer continues in the parent, then its parent, and so
// on. The parent is never owned: whoever builds a chain keeps its parents
// alive while the children are used.

#include <fstream>
#include <string>
#include <unordered_map>

namespace stratum {

class Settings {
public:
    Settings() = default;
    // Copies name the same parent and copy every entry.
    Settings(const Settings& other) = default;
    // Takes the entries and the parent; the source keeps its parent.
    Settings(Settings&& other) noexcept;
    // Assignment takes the entries and, like setParent, the parent unless that would
    // close a cycle (`parent = child`): then this layer keeps its own parent (logged).
    Settings& operator=(const Settings& other);
    Settings& operator=(Settings&& other) noexcept;
    ~Settings() = default;

    // Inserts the entry or replaces the value of a key of this layer.
    void add(const std::string& key, const std::string& value);
    // True when this layer or one up the parent chain holds the key.
    bool has(const std::string& key) const;
    // The value of the nearest layer holding the key; a key that no layer
    // holds is logged and throws std::out_of_range naming it.
    std::string getString(const std::string& key) const;
    // Sets or clears (null) the parent. A parent whose chain leads back to
    // this layer would make lookups endless: it is refused (logged, false).
    bool setParent(Settings* parent);
    Settings* parent() const { return parent_; }

    // This layer's own entries; the parent chain is not included.
    const std::unordered_map<std::string, std::string>& entries() const { return entries_; }

    // The settings blob: a 32-bit entry count, then per entry a 32-bit key
    // length, the key, a 32-bit value length and the value (little-endian, no
    // terminators). The parent is not written.
    void save(std::fstream& out) const;
    void save(std::ofstream& out) const;
    // Reads one blob and merges it into this layer (never clears it). The
    // read/write overload drops entries with an empty key or value, the
    // input-only one keeps them. A count or length beyond the bytes left in
    // the stream ends the read; the entries read until then stay. Returns
    // whether the whole blob was read.
    bool load(std::fstream& in);
    bool load(std::ifstream& in);

private:
    const std::string* getWithoutLimiting(const std::string& key) const;

    Settings* parent_ = nullptr;
    std::unordered_map<std::string, std::string> entries_;
};

} // namespace stratum
