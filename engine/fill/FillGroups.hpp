#pragma once

// The fill surfaces of one layer gathered into groups filled with identical
// parameters, so that neighbouring regions with equal settings are filled as
// one area; the groups trimmed against each other.

#include "engine/config/options/Enumerations.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/print/Layer.hpp"
#include "engine/slicing/ExtrusionRole.hpp"
#include "engine/slicing/Flow.hpp"
#include "engine/slicing/Surface.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Plyvex {

class Fill;

// What decides that two surfaces share one fill group.
struct FillGroupParams {
    // 1-based filament of the surface's flow role.
    uint32_t extruder = 0;
    InfillPattern pattern = ipConcentric;
    // Millimetres.
    double spacing = 0;
    double overlap = 0;
    // Radians.
    float angle = 0;
    bool bridge = false;
    // The surface's bridge angle, -1 when none.
    float bridge_angle = -1;
    // Percent.
    float density = 0;
    // Millimetres.
    float anchor_length = 1000.f;
    float anchor_length_max = 1000.f;
    Flow flow{0, 0, 0, 0, false};
    ExtrusionRole role = ExtrusionRole::Undefined;
    // Position in the group list; not part of the key.
    size_t index = 0;

    // Bridges with an angle first (larger angles first), then field by field;
    // the flow's spacing and bridge flag do not count.
    bool operator<(const FillGroupParams& rhs) const;
};

struct FillGroup {
    static constexpr size_t no_region = size_t(-1);

    // The first region that contributed a surface.
    size_t region_id = no_region;
    // Attributes of the first surface; its area is replaced by each area
    // while filling.
    Surface surface{SurfaceType(8), ExPolygon()};
    ExPolygons areas;
    FillGroupParams params;
    // Every contributing region, in order of first contribution.
    std::vector<size_t> region_ids;
    ExPolygons no_overlap_areas;
};

// Solid surface types: top, bottom, bottom bridge, internal solid, internal bridge.
bool surface_type_is_solid(SurfaceType type);

// One filled surface of a layer with the key of its group.
struct KeyedSurface {
    size_t region;
    const Surface* surface;
    FillGroupParams params;
};

// The layer's filled surfaces, in region and surface order.
std::vector<KeyedSurface> keyed_fill_surfaces(const Layer& layer);

// The groups of the layer's keyed surfaces, trimmed against each other.
std::vector<FillGroup> group_fill_surfaces(const Layer& layer,
                                           const std::vector<KeyedSurface>& keyed);

// Moves the narrow internal solid areas of the groups into concentric groups
// of their own, when the layer's object asks for it; other groups are kept.
void split_narrow_solid_groups(const Layer& layer, std::vector<FillGroup>& groups);

// The split groups of the layer's keyed surfaces.
std::vector<FillGroup> collect_fill_groups(const Layer& layer);

// A filler of the group's pattern set up for the layer: the object's centred
// frame, the layer index the pattern sees, height, angle, octree,
// configurations and the lightning, cross and quarter inputs.
std::unique_ptr<Fill> make_group_filler(const Layer& layer, const FillGroup& group,
                                        uint64_t layer_id,
                                        FillAdaptive::AdaptiveOctree* adaptive_octree,
                                        FillAdaptive::AdaptiveOctree* support_octree,
                                        const Point& center_offset,
                                        const FillLightning::TreeBuilder* lightning_generator);

} // namespace Plyvex
