#pragma once
// Debug dumps of an object's slicing stages (region surfaces, islands, walls,
// infill, curled extrusions) for outside viewers, in the dump container.

#include "engine_api/DumpFile.hpp"

#include <string>
#include <vector>

namespace Plyvex {
class PrintObject;
struct VolumeSlices;
} // namespace Plyvex

namespace stratum {

// "<directory>/layer_region_surfaces_<index>_<stage>": each region's slices
// (none when `fill_stage` is set) and fill surfaces, layer by layer.
void dumpRegionSurfaces(int index, const std::string& stage, const Plyvex::PrintObject& object,
                        const std::string& directory, bool fill_stage);
// "<directory>/layer_region_lslices_<index>_<stage>": each layer's islands.
void dumpLayerIslands(int index, const std::string& stage, const Plyvex::PrintObject& object,
                      const std::string& directory);
// "<directory>/layer_perimeters_<index>_<stage>": infill areas and the areas
// that gap fill and walls cover.
void dumpRegionWalls(int index, const std::string& stage, const Plyvex::PrintObject& object,
                     const std::string& directory);
// "<directory>/layer_infills_<index>_<stage>": the areas the infill covers.
void dumpRegionInfills(int index, const std::string& stage, const Plyvex::PrintObject& object,
                       const std::string& directory);
// "<directory>/layer_curled_extrusions_<index>".
void dumpCurledExtrusions(int index, const Plyvex::PrintObject& object,
                          const std::string& directory);
// "<directory>/volume_slices_object_<index>": each volume's islands, layer
// by layer (the volume's identifier is not written).
void dumpVolumeSlices(int index, const std::vector<Plyvex::VolumeSlices>& slices,
                      const std::string& directory);
} // namespace stratum
