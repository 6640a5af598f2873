#pragma once

// The writers of paths, loops, travels, retractions, skirt and brims that the layer code
// calls. Temporary: they are installed from outside until the extrusion writers land in
// the generator itself; a layer that needs one that is missing fails with a RuntimeError
// naming it instead of leaving its toolpaths out.

#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/LayersToPrint.hpp"
#include "engine/geometry/Point.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Plyvex {

class ExtrusionEntity;
class ExtrusionEntityCollection;
class GCodeComposer;
class Layer;
class Print;
class PrintObject;
struct LayerToolSet;
struct RegionToolpaths;

// Per extruder, the range [first, last) of the print's skirt loops it writes in a layer.
using SkirtLoops = std::map<unsigned, std::pair<size_t, size_t>>;

struct ExtrusionWriters {
    std::function<std::string(GCodeComposer&, const ExtrusionEntityCollection& support)>
        write_support;
    std::function<std::string(GCodeComposer&, const std::vector<RegionToolpaths>&)>
        write_perimeters;
    std::function<std::string(GCodeComposer&, const std::vector<RegionToolpaths>&, bool ironing)>
        write_infill;
    std::function<std::string(GCodeComposer&, bool toolchange, bool last_retraction, LiftKind)>
        retract;
    // A travel in print coordinates (mm) with its comment; no speed cap.
    std::function<std::string(GCodeComposer&, const Vec2d& point, std::string_view comment)>
        travel_to;
    // After a wipe-tower block or a scan of the first layer: back down and pushed back.
    std::function<std::string(GCodeComposer&, double z)> unlift_and_unretract;
    // The skirt loops of a layer by extruder (the first-layer rule on the first layer).
    std::function<SkirtLoops(GCodeComposer&, const Print&, const LayerToolSet&, bool first_layer)>
        skirt_loops;
    std::function<std::string(GCodeComposer&, const Print&, unsigned extruder, const SkirtLoops&,
                              bool first_layer)>
        write_skirt;
    // The per-object skirt around each instance of a by-object first layer.
    std::function<std::string(GCodeComposer&, const Print&, const std::vector<InstanceInLayer>&,
                              const PrintObject&)>
        write_object_skirt;
    // The object's support brim and brim, each once per export.
    std::function<std::string(GCodeComposer&, const Print&, const PrintObject&)> write_support_brim;
    std::function<std::string(GCodeComposer&, const Print&, const PrintObject&)> write_object_brim;
    // Optional: travel routing and the overhang estimate prepare for a layer or object when
    // they are installed.
    std::function<void(GCodeComposer&, const Layer&)> prepare_router_layer;
    std::function<void(GCodeComposer&, const PrintObject*, const Layer*)> prepare_overhangs;
    // Optional: the wipe path moves with the origin.
    std::function<void(GCodeComposer&, const Point& shift)> translate_wipe;
};

void install_extrusion_writers(ExtrusionWriters writers);
const ExtrusionWriters& extrusion_writers();

[[noreturn]] void throw_missing_writer(const char* name);

// The writer `name` stands for: throws RuntimeError when it is not installed.
template <class F>
const F& required_writer(const F& writer, const char* name) {
    if (!writer)
        throw_missing_writer(name);
    return writer;
}

} // namespace Plyvex
