#pragma once

// The process-wide registry of baselines: the run mode, the baseline and
// compare-error directories and the baseline kinds by name. Built on first
// use (safe against concurrent first calls); nothing else is locked, so slices
// that run baselines at the same time share one mode and one pair of folders.

#include "baseline/Baseline.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kvbaseline {

class BaselineRegistry {
public:
    enum Mode : int32_t {
        Off = 0,
        Generate = 1,
        Compare = 2,
        Update = 3,
    };

    static BaselineRegistry& instance();
    BaselineRegistry(const BaselineRegistry&) = delete;
    BaselineRegistry& operator=(const BaselineRegistry&) = delete;

    BaselineRegistry& set_mode(int32_t mode);
    int32_t mode() const { return m_mode; }
    bool is_enabled() const { return m_mode != Off; }
    bool set_directory(const std::string& directory);
    bool set_compare_error_directory(const std::string& directory);
    std::string directory() const { return m_directory; }
    std::string compare_error_directory() const { return m_compare_error_directory; }

    // False for a null factory, an empty name or a name already registered.
    bool register_factory(BaselineFactory* factory);
    void unregister_factory(const std::string& name);
    // A new baseline of the kind, owned by its factory; null for an unknown kind.
    Baseline* create(const std::string& kind);
    // Generate, compare or update by the mode; true without a call for the
    // other modes, false for a null baseline.
    bool run(Baseline* baseline) const;
    // Hands the baseline to the factory that owns it.
    void destroy(Baseline* baseline);

private:
    BaselineRegistry() = default;

    int32_t m_mode = Off;
    std::string m_directory;
    std::string m_compare_error_directory;
    std::unordered_map<std::string, BaselineFactory*> m_kinds;
};

} // namespace kvbaseline
