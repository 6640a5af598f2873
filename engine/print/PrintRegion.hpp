#pragma once

// One distinct set of region settings in force for some part of some object,
// with its rules for filaments, flows and bridging height.

#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/slicing/Flow.hpp"
#include "engine/slicing/LineRole.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Plyvex {

class PrintObject;

class PrintRegion {
public:
    // `config_hash` is the hash of `config` by which the print finds regions
    // with equal settings.
    PrintRegion(const PrintRegionConfig& config, uint64_t config_hash)
        : m_config(config), m_config_hash(config_hash) {}

    const PrintRegionConfig& config() const { return m_config; }
    uint64_t config_hash() const { return m_config_hash; }
    // Index of the region in its object's region set; -1 until assigned.
    int32_t object_region_id() const { return m_object_region_id; }
    void set_object_region_id(int32_t id) { m_object_region_id = id; }
    // Index of the region in the print's region list; -1 until numbered.
    int32_t print_region_id() const { return m_print_region_id; }
    void set_print_region_id(int32_t id) { m_print_region_id = id; }
    // Entries of the object's region set that use the region.
    int32_t ref_cnt() const { return m_ref_cnt; }
    void set_ref_cnt(int32_t count) { m_ref_cnt = count; }
    // Takes the listed keys from `wanted` and hashes the settings again.
    void update_config(const PrintRegionConfig& wanted, const std::vector<std::string>& keys);

    // The 1-based filament of the role: walls for the wall roles, sparse
    // infill, solid infill for solid and top surfaces. Other roles throw
    // InvalidArgument "Unknown role".
    unsigned int extruder(FlowRole role) const;
    // The role's flow on a layer of the object: the first-layer width on the
    // first layer when set, the object's line width for a width of 0, the
    // nozzle of the role's filament (the first one when the filament names
    // no nozzle). Other roles throw InvalidArgument "Unknown role".
    Flow flow(const PrintObject& object, FlowRole role, double layer_height,
              bool first_layer) const;
    // Height of a bridge strand: the mean nozzle of the infill, wall and solid
    // filaments scaled by the square root of the bridge flow.
    double average_bridging_height(const PrintConfig& print_config) const;
    // Appends the 0-based extruders the region prints with: walls (when it
    // has walls or force_walls), sparse infill (when dense at all), solid
    // infill (when it has shells); a filament naming no extruder counts as 0.
    static void collect_object_printing_extruders(const PrintConfig& print_config,
                                                  const PrintRegionConfig& region_config,
                                                  bool force_walls, std::vector<unsigned int>& out);

private:
    PrintRegionConfig m_config;
    uint64_t m_config_hash;
    int32_t m_object_region_id = -1;
    int32_t m_print_region_id = -1;
    int32_t m_ref_cnt = 0;
};

using PrintRegionPtrs = std::vector<PrintRegion*>;

// The entry of a per-extruder list that a 1-based filament number selects;
// the first entry for a number that selects none.
double entry_of_filament(const ConfigOptionFloats& list, int32_t filament);

} // namespace Plyvex
