/*
 * Builds, once per configuration class, the cache behind its key lookup and its defaults.
 * instance() first registers the accessors, since bind_defaults skips table keys without one, and
 * then binds a zero-valued object to the table.
 */
#include "engine/config/static/StaticPrintConfig.hpp"

#include "engine/config/static/FullPrintConfig.hpp"
#include "engine/config/static/SLAFullPrintConfig.hpp"
#include "engine/utils/LogLine.hpp"

namespace Plyvex {

std::vector<std::string> StaticConfig::keys() const {
    std::vector<std::string> result;
    if (const ConfigDefinition* table = def())
        for (const auto& entry : table->options)
            if (get_option(entry.first) != nullptr)
                result.push_back(entry.first);
    return result;
}

const ConfigDefinition* StaticPrintConfig::def() const {
    return &print_config_def();
}

void StaticPrintConfig::translate_legacy(std::string& key, std::string& value) const {
    handle_legacy_option(key, value);
}

template <class T>
const StaticConfigCache<T>& StaticConfigCache<T>::instance() {
    static const StaticConfigCache cache = [] {
        StaticConfigCache built;
        T::register_members(built);
        // make_unique could not reach the protected int constructor; this friend can.
        std::unique_ptr<T> bare(new T(0));
        // Fetched before the move below, which leaves bare empty.
        const ConfigDefinition* table = bare->def();
        built.bind_defaults(std::move(bare), *table);
        return built;
    }();
    return cache;
}

template <class T>
void StaticConfigCache<T>::set_defaults(T& object) {
    object = *instance().defaults;
}

// The member templates are defined only in this source file, so a new configuration class needs
// its own line here or its users will not link.
template struct StaticConfigCache<PrintObjectConfig>;
template struct StaticConfigCache<PrintRegionConfig>;
template struct StaticConfigCache<MachineEnvelopeConfig>;
template struct StaticConfigCache<GCodeConfig>;
template struct StaticConfigCache<PrintConfig>;
template struct StaticConfigCache<FullPrintConfig>;
template struct StaticConfigCache<SLAMaterialConfig>;
template struct StaticConfigCache<SLAPrintConfig>;
template struct StaticConfigCache<SLAPrintObjectConfig>;
template struct StaticConfigCache<SLAPrinterConfig>;
template struct StaticConfigCache<SLAFullPrintConfig>;

// A repeated call logs again but rebuilds nothing.
int init_static_print_configs() {
    LogLine() << "Initializing StaticPrintConfigs";
    PrintObjectConfig::cache();
    PrintRegionConfig::cache();
    MachineEnvelopeConfig::cache();
    GCodeConfig::cache();
    PrintConfig::cache();
    FullPrintConfig::cache();
    SLAMaterialConfig::cache();
    SLAPrintConfig::cache();
    SLAPrintObjectConfig::cache();
    SLAPrinterConfig::cache();
    SLAFullPrintConfig::cache();
    return 1;
}

} // namespace Plyvex
