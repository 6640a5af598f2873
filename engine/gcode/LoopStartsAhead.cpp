/*
 * Walks the perimeters of the grouped toolpaths once, asks the seam placer where their loops start
 * and keeps the settled ones in a map that find() reads later. A null from find() means the start
 * was not settled here and the caller has to choose it.
 */
#include "engine/gcode/LoopStartsAhead.hpp"

#include "engine/gcode/LayersToPrint.hpp"
#include "engine/seam/SeamPlacer.hpp"

namespace Plyvex {

LoopStartsAhead::LoopStartsAhead(const SeamPlacer& placer,
                                 const std::vector<ObjectLayerRef>& layers,
                                 const ToolpathsByExtruder& groups) {
    for (const auto& [extruder, records] : groups)
        for (size_t entry = 0; entry < records.size() && entry < layers.size(); ++entry) {
            // Records run parallel to `layers`: entry 2 of any extruder's group belongs to
            // layers[2].
            const Layer* layer = layers[entry].object_layer;
            if (!layer)
                continue;
            for (const IslandToolpaths& island : records[entry].islands)
                for (const RegionToolpaths& region : island.regions)
                    for (const ExtrusionEntity* entity : region.perimeters) {
                        const auto* loop = dynamic_cast<const ExtrusionLoop*>(entity);
                        if (!loop || starts_.count(loop))
                            continue;
                        // The placer works on a copy, while the map key stays the layer's own
                        // loop, so find() needs that pointer and not the copy's.
                        LoopStart start{layer, *loop, 0};
                        // The position is only read where the start depends on it, and
                        // then the start is dropped.
                        if (placer.choose_loop_start(*layer, start.loop, false, Point(0, 0),
                                                     start.seam_overhang, 0, false))
                            starts_.emplace(loop, std::move(start));
                    }
        }
}

const LoopStart* LoopStartsAhead::find(const ExtrusionLoop* loop) const {
    const auto it = starts_.find(loop);
    return it == starts_.end() ? nullptr : &it->second;
}

} // namespace Plyvex
