#include "engine/model/FilamentTable.hpp"

#include "engine/config/Exception.hpp"

#include <mutex>

namespace Plyvex {

namespace {

// Slices of several host threads may fill and read the table at once.
std::mutex table_mutex;
FilamentTable table{{0, FilamentRecord{}}};

// An empty list has no first item to repeat for the extruders past its end.
template <class Vector, class Item>
Item item_or_first(const Vector* option, const char* key, size_t index, Item fallback) {
    if (option == nullptr)
        return fallback;
    if (option->values.empty())
        throw ConfigurationError(std::string("The option ") + key + " has no value");
    return index < option->values.size() ? option->values[index] : option->values.front();
}

} // namespace

FilamentTable filament_table() {
    std::lock_guard<std::mutex> lock(table_mutex);
    return table;
}

void collect_filament_temperatures(const DynamicPrintConfig& config, int32_t extruder_count) {
    const auto* types = config.option<ConfigOptionStrings>("filament_type");
    const auto* temperatures = config.option<ConfigOptionInts>("nozzle_temperature");
    FilamentTable filled;
    for (int32_t i = 0; i < extruder_count; ++i) {
        const auto index = static_cast<size_t>(i);
        const FilamentRecord record{
            item_or_first(types, "filament_type", index, std::string()), 35,
            static_cast<double>(item_or_first(temperatures, "nozzle_temperature", index, 0))};
        if (i == 0)
            filled.emplace(0, record);
        filled.emplace(i + 1, record);
    }
    std::lock_guard<std::mutex> lock(table_mutex);
    table = std::move(filled);
}

} // namespace Plyvex
