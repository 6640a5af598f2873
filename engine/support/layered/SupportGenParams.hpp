#pragma once

// The numbers every support step reads, derived once per object from its
// settings, the print's and its slicing parameters: flows, densities,
// patterns, angles, the xy gap, the smallest support layer height and the
// interface layer counts. The classic generator and the tree supports
// derive them by the same rules except where the variant says otherwise.

#include "engine/config/options/Enumerations.hpp"
#include "engine/fill/Fill.hpp"
#include "engine/slicing/Flow.hpp"

#include <cstddef>

namespace Plyvex {

class PrintObject;

enum class SupportGenVariant : int32_t {
    // The classic layered generator.
    Classic = 0,
    // The tree supports, handing them to the shared interface, raft and
    // toolpath steps.
    Tree = 1,
};

struct SupportGenParams {
    SupportGenVariant variant = SupportGenVariant::Classic;
    // support_top_z_distance is 0.
    bool zero_top_gap = false;
    bool soluble_interface_insoluble_base = false;
    bool has_top_interface = false;
    bool has_bottom_interface = false;
    // Interface layers below the contact (the contact itself not counted),
    // and the base-interface layers at the far end of a soluble stack.
    size_t top_interface_count = 0;
    size_t bottom_interface_count = 0;
    size_t top_base_interface_count = 0;
    size_t bottom_base_interface_count = 0;
    Flow first_layer_flow{0.f, 0.f, 0.f, 0.f, false};
    Flow base_flow{0.f, 0.f, 0.f, 0.f, false};
    Flow interface_flow{0.f, 0.f, 0.f, 0.f, false};
    Flow bottom_interface_flow{0.f, 0.f, 0.f, 0.f, false};
    // Tree: the interface filament's flow even without top interfaces.
    Flow raft_interface_flow{0.f, 0.f, 0.f, 0.f, false};
    bool same_support_filament = false;
    // mm.
    double min_support_layer_height = 0;
    double xy_gap = 0;
    // Radians.
    float base_angle = 0;
    float interface_angle = 0;
    // mm.
    double interface_spacing = 0;
    double base_spacing = 0;
    // 0..1.
    double interface_density = 0;
    double base_density = 0;
    double raft_interface_density = 0;
    InfillPattern base_pattern = ipZigZag;
    InfillPattern interface_pattern = ipZigZag;
    InfillPattern raft_interface_pattern = ipZigZag;
    InfillPattern contact_pattern = ipZigZag;
    // Set by the organic tree support right after construction.
    bool sheath = false;
    // Scaled units squared.
    double double_wall_branch_area = 0;
    // Radians; tree only.
    float raft_first_layer_angle = 0;
    float raft_base_angle = 0;
    float raft_interface_angle = 0;

    // Throws what the flows throw for settings that give no flow.
    SupportGenParams(const PrintObject& object, SupportGenVariant variant);
};

// Rectilinear above a density of 0.95, else the support base filler.
InfillPattern support_pattern_by_density(double density);

} // namespace Plyvex
