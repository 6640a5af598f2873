#include "engine/config/tables/LoadTimeTables.hpp"

#include "engine/config/static/StaticPrintConfig.hpp"
#include "engine/config/tables/EngineConstantTables.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"

namespace Plyvex {

const std::unordered_map<std::string, int>& nozzle_type_names() {
    static const std::unordered_map<std::string, int> names = {
        {"undefine", 0}, {"hardened_steel", 1}, {"stainless_steel", 2}, {"brass", 3}};
    return names;
}

int build_load_time_tables() {
    nozzle_type_names();
    g92_e0_pattern();
    overhang_speed_keys();
    wipe_tower_min_depth_by_height();
    cos_30_degrees_squared();
    horizontal_alignment_names();
    vertical_alignment_names();
    font_descriptor_type_names();
    print_config_def();
    init_static_print_configs();
    return 1;
}

namespace {

// The one load-time initialiser; everything it reaches is a function-local static, so
// the order of static initialisation across files does not matter.
[[maybe_unused]] const int load_time_tables_built = build_load_time_tables();

} // namespace

} // namespace Plyvex
