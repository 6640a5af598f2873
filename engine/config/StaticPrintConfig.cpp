#include "engine/config/StaticPrintConfig.hpp"

#include "engine/config/FullPrintConfig.hpp"
#include "engine/config/SLAFullPrintConfig.hpp"

#include <iostream>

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

int init_static_print_configs() {
    std::cout << "Initializing StaticPrintConfigs";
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
