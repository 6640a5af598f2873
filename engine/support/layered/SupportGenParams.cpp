// Support generation parameters of one object.

#include "engine/support/layered/SupportGenParams.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"

#include <algorithm>
#include <numbers>

namespace Plyvex {
namespace {

// Derives the flows, spacings, densities, patterns and angles of support generation in one
// constructor whose steps build on each other. Layer counts and flows come first, densities follow
// from the flows' spacings, and patterns follow from the densities, so moving a step changes what
// later ones read. The helpers settle questions about filaments, which are numbered from 1, with 0
// standing for whatever the object prints with. The tree variant departs from the classic one in
// some patterns, in one spacing and in its raft angles.
bool filament_is_soluble(const PrintConfig& config, int32_t filament) {
    const std::vector<uint8_t>& soluble = config.filament_soluble.values;
    if (soluble.empty())
        return false;
    // Filament n reads entry n - 1; 0 or a number past the end reads the first entry. With two
    // entries, filament 2 reads the second and filament 3 the first.
    const size_t index =
        filament >= 1 && size_t(filament - 1) < soluble.size() ? size_t(filament - 1) : 0;
    return soluble[index] != 0;
}

// Mean bridge flow ratio of the object's regions; 1 without regions.
double mean_bridge_ratio(const PrintObject& object) {
    const PrintRegionPtrs regions = object.region_list();
    if (regions.empty())
        return 1.;
    // Regions weigh the same whatever their size: ratios 1.0 and 0.8 give 0.9.
    double sum = 0;
    for (const PrintRegion* region : regions)
        sum += region->config().bridge_flow.value;
    return sum / double(regions.size());
}

bool same_filament(const PrintObject& object, int32_t support, int32_t interface) {
    if (support == interface)
        return true;
    if (support != 0 && interface != 0)
        return false;
    // Filament 0 prints with whatever the object prints with.
    const std::vector<unsigned int> used = object.used_extruders();
    // Extruders count from 0 and filaments from 1, hence the + 1; the maximum picks whichever
    // filament is not 0. With support 0, interface 2 and an object printed by extruder 1 alone,
    // both are the same filament.
    return used.size() == 1 && int32_t(used.front()) + 1 == std::max(support, interface);
}

} // namespace

InfillPattern support_pattern_by_density(double density) {
    return density > 0.95 ? ipZigZag : ipSupportBase;
}

SupportGenParams::SupportGenParams(const PrintObject& object, SupportGenVariant which)
    : variant(which) {
    const PrintObjectConfig& config = object.config();
    const PrintConfig& print_config = object.print()->config();
    const ObjectSlicingParams& slicing = object.slicing_parameters();
    const bool tree = which == SupportGenVariant::Tree;

    zero_top_gap = slicing.interface_soluble;
    const int32_t interface_filament = config.support_interface_filament.value;
    const int32_t support_filament = config.support_filament.value;
    // The interface filament must be named explicitly, as a lookup of 0 would read the first
    // entry. A base on filament 0 counts as insoluble without a lookup.
    soluble_interface_insoluble_base =
        zero_top_gap && interface_filament > 0 &&
        filament_is_soluble(print_config, interface_filament) &&
        (support_filament == 0 || !filament_is_soluble(print_config, support_filament));

    const int32_t top_layers = std::max(0, config.support_interface_top_layers.value);
    // A negative bottom count copies the top count: 3 and -1 give 3 bottom layers, while 0 turns
    // them off.
    const int32_t bottom_layers = config.support_interface_bottom_layers.value < 0
                                      ? top_layers
                                      : config.support_interface_bottom_layers.value;
    has_top_interface = top_layers > 0;
    has_bottom_interface = bottom_layers > 0;
    // The contact is one of the configured layers, so 3 leave 2 and 1 leaves 0. Testing for zero
    // first keeps the unsigned count from wrapping.
    top_interface_count = top_layers > 0 ? size_t(top_layers - 1) : 0;
    bottom_interface_count = bottom_layers > 0 ? size_t(bottom_layers - 1) : 0;
    if (soluble_interface_insoluble_base) {
        // One layer gives 0, two or three give 1, and four or more give 2.
        top_base_interface_count = size_t(std::min(top_layers / 2, 2));
        bottom_base_interface_count = size_t(std::min(bottom_layers / 2, 2));
    }

    first_layer_flow = support_flow_for_height(object, float(slicing.first_layer_height));
    base_flow = PrintObject::make_support_flow(object, float(slicing.layer_height));
    interface_flow = PrintObject::make_support_interface_flow(object, float(slicing.layer_height));
    // Copied before the next step may replace the interface flow with the base flow, so the raft
    // keeps the interface flow.
    raft_interface_flow = interface_flow;
    if (config.support_interface_top_layers.value == 0)
        interface_flow = base_flow;

    const double bridge_ratio = mean_bridge_ratio(object);
    if (!zero_top_gap && config.thick_bridges.value) {
        // The strand is round, as wide as it is high: a 0.4 mm nozzle and a mean ratio of 0.9 give
        // 0.36 mm. The other branch scales the interface flow's cross section by the same ratio.
        const float diameter = float(bridge_ratio * double(interface_flow.nozzle_diameter()));
        bottom_interface_flow =
            Flow(diameter, diameter, Flow::bridge_spacing_from_diameter(diameter),
                 interface_flow.nozzle_diameter(), true);
    } else {
        bottom_interface_flow = interface_flow.adjusted_to_cross_section(
            float(interface_flow.mm3_per_mm() * bridge_ratio));
    }

    same_support_filament = same_filament(object, support_filament, interface_filament);

    // A ceiling that the two loops lower to the smallest height found. Raising values to 0.01 mm
    // first keeps a zero entry from making the minimum zero.
    min_support_layer_height = tree ? 10000. : 1000000.;
    for (double v : print_config.min_layer_height.values)
        min_support_layer_height = std::min(min_support_layer_height, std::max(v, 0.01));
    for (const Layer* layer : object.layers())
        min_support_layer_height =
            std::min(min_support_layer_height, std::max(layer->height, 0.01));

    xy_gap = config.support_object_xy_distance.value;
    const float pi = std::numbers::pi_v<float>;
    base_angle = float(config.support_angle.value) * pi / 180.f;
    interface_angle = (float(config.support_angle.value) + 90.f) * pi / 180.f;

    // The setting is the gap between lines, so a 0.4 mm line spacing with a 0.1 mm gap repeats
    // every 0.5 mm at density 0.8. A zero gap gives density 1.
    interface_spacing = double(interface_flow.spacing()) + config.support_interface_spacing.value;
    interface_density = std::min(1., double(interface_flow.spacing()) / interface_spacing);
    base_spacing = double(base_flow.spacing()) + config.support_base_pattern_spacing.value;
    base_density = std::min(1., double(base_flow.spacing()) / base_spacing);
    raft_interface_density = std::min(
        1., double(raft_interface_flow.spacing()) /
                (double(raft_interface_flow.spacing()) + config.support_interface_spacing.value));
    // This must precede the pattern choice below, which reads the interface density. The raft
    // density stays as computed from its own flow.
    if (config.support_interface_top_layers.value == 0) {
        interface_density = base_density;
        if (!tree)
            interface_spacing = base_spacing;
    }

    // The density picks the default. Honeycomb replaces it in both variants, the other named
    // patterns in the classic one alone.
    base_pattern = support_pattern_by_density(base_density);
    switch (config.support_base_pattern.value) {
    case smpHoneycomb:
        base_pattern = ipHoneycomb;
        break;
    case smpCross:
        if (!tree)
            base_pattern = ipCross;
        break;
    case smpGyroid:
        if (!tree)
            base_pattern = ipGyroid;
        break;
    case smpTriangles:
        if (!tree)
            base_pattern = ipTriangles;
        break;
    case smpZigzag:
        if (!tree)
            base_pattern = ipZigZag;
        break;
    default:
        break;
    }
    interface_pattern = support_pattern_by_density(interface_density);
    raft_interface_pattern = support_pattern_by_density(raft_interface_density);

    switch (config.support_interface_pattern.value) {
    case smipAuto:
        // With no top gap the automatic choice is concentric; otherwise the contact is filled like
        // the interface layers.
        contact_pattern = zero_top_gap ? ipConcentric : interface_pattern;
        break;
    case smipConcentric:
        contact_pattern = ipConcentric;
        break;
    case smipRectilinearInterlaced:
        contact_pattern = tree ? interface_pattern : ipZigZag;
        break;
    case smipGrid:
        contact_pattern = tree ? interface_pattern : ipGrid;
        break;
    default:
        contact_pattern = interface_pattern;
        break;
    }

    // Millimetres become scaled units of 1e-6 mm before squaring: a 3 mm branch is 3e6 units wide
    // and covers about 7.07e12 square units.
    const double branch_diameter = config.tree_support_branch_diameter_double_wall.value / 1e-6;
    double_wall_branch_area = std::numbers::pi / 4. * branch_diameter * branch_diameter;

    if (tree) {
        const uint64_t base_layers = slicing.raft_base_layer_count;
        const uint64_t interface_layers = slicing.raft_interface_layer_count;
        const float half_pi = pi / 2.f;
        // With a support angle of 0 degrees, the first layer runs at 90, the base at 0, and the
        // raft interface at 90 for an odd interface count or 180 for an even one.
        if (base_layers > 1) {
            raft_first_layer_angle = interface_angle;
            raft_base_angle = base_angle;
            raft_interface_angle =
                interface_layers % 2 == 0 ? interface_angle + half_pi : interface_angle;
        } else if (base_layers == 1 || interface_layers > 1) {
            raft_first_layer_angle = base_angle;
            raft_base_angle = 0;
            raft_interface_angle = interface_angle + half_pi;
        } else if (interface_layers == 1) {
            // A raft of a single interface layer runs at 90 degrees whatever the support angle is.
            // Without raft layers the three angles keep their initial 0.
            raft_first_layer_angle = half_pi;
            raft_base_angle = 0;
            raft_interface_angle = half_pi;
        }
    }
}

} // namespace Plyvex
