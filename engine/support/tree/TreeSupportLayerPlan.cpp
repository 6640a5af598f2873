// Layer-height planning of the layer-based tree support: which object layers
// the branches use, at which z and height, and where each drops to.

#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/utils/LogLine.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {
namespace {

// Below this a planned layer is skipped.
constexpr double skipped_layer_height = 1e-4;

bool has_top_surface(const Layer& layer) {
    return std::any_of(
        layer.layer_regions.begin(), layer.layer_regions.end(), [](const RegionLayer* region) {
            return std::any_of(region->slices.surfaces.begin(), region->slices.surfaces.end(),
                               [](const Surface& s) { return s.surface_type == SurfaceType::Top; });
        });
}

} // namespace

// With thick bridges and an interface that is not soluble, the gap widens by how much a bridge is
// thicker than a layer. The first region of the lowest layer stands for the whole object, so an
// object without layers or regions gets the plain gap.
double TreeSupportGenerator::top_z_gap() const {
    double gap = slicing_params.support_to_object_gap;
    if (!slicing_params.interface_soluble && object_config->thick_bridges.value &&
        !object->layers().empty() && !object->layers().front()->layer_regions.empty()) {
        const PrintRegion& region = object->layers().front()->layer_regions.front()->region();
        gap += region.average_bridging_height(object->print()->config()) -
               object_config->layer_height.value;
    }
    return gap;
}

int32_t TreeSupportGenerator::top_gap_layer_count() const {
    const double layer_height = object_config->layer_height.value;
    const double g = top_z_gap() / 1e-6;
    const double h = layer_height / 1e-6;
    return std::max(int32_t(1), int32_t((g + h - 1) / h + 1));
}

// Returns one entry per node list. Layers near contacts and over top surfaces keep the object's z
// and height, the stretches between them are divided evenly into thicker layers, and a last pass
// links each used layer to the next used one below.
std::vector<PlannedLayer>
TreeSupportGenerator::plan_layer_heights(const TreeSupportNodeLists& contact_nodes) const {
    const LayerPtrs& layers = object->layers();
    const size_t count = std::min(contact_nodes.size(), layers.size());
    std::vector<PlannedLayer> plan(contact_nodes.size());
    const bool adaptive = object_config->tree_support_adaptive_layer_height.value &&
                          object_config->layer_height.value != slicing_params.max_layer_height &&
                          object->print()->config().independent_support_layer_height.value;
    if (!adaptive) {
        for (size_t i = 0; i < count; ++i)
            plan[i] = {layers[i]->print_z, layers[i]->height, i == 0 ? 0 : i - 1};
        return plan;
    }
    if (count == 0)
        return plan;

    std::vector<size_t> kept{0};
    plan[0] = {layers[0]->print_z, layers[0]->height, 0};
    // With 2 interface layers and a gap count of 2 the window is 5: contacts on layer 20 keep
    // layers 20 down to 16.
    const size_t window = size_t(std::max(0, object_config->support_interface_top_layers.value)) +
                          size_t(top_gap_layer_count()) + 1;
    for (size_t i = 1; i < count; ++i) {
        if (contact_nodes[i].empty())
            continue;
        for (size_t j = i, taken = 0; j > 0 && taken < window; --j, ++taken) {
            kept.push_back(j);
            plan[j] = {layers[j]->print_z, layers[j]->height, 0};
        }
    }
    // Branches standing on the object keep the object's layers over its tops
    // through the bottom gap and the bottom interface, so that their feet
    // stand the gap above it.
    const double layer_height = object_config->layer_height.value;
    const size_t foot_window =
        size_t(std::lround(slicing_params.object_to_support_gap / layer_height)) +
        size_t(std::max(0, object_config->support_interface_bottom_layers.value)) + 1;
    for (size_t m = 0; m + 1 < count; ++m) {
        if (!has_top_surface(*layers[m]))
            continue;
        for (size_t j = m + 1; j < count && j <= m + foot_window; ++j) {
            kept.push_back(j);
            plan[j] = {layers[j]->print_z, layers[j]->height, 0};
        }
    }
    // The windows overlap and come in no order; the pairing below needs neighbours in ascending
    // order, each once.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());

    // The slack keeps rounding from adding a layer when the gap is an exact multiple of the
    // greatest height.
    const double max_height = slicing_params.max_support_layer_height + 1e-4;
    for (size_t k = 1; k < kept.size(); ++k) {
        const size_t prev = kept[k - 1], cur = kept[k];
        const double prev_top = layers[prev]->print_z;
        const double gap = layers[cur]->print_z - layers[cur]->height - prev_top;
        // A gap that is no gap, or no height to fill it with, is left alone.
        if (!(gap > 0) || !(max_height > 0) || prev + 1 >= cur)
            continue;
        // For 0.2 mm layers with 5 and 11 kept, the gap runs from 1.2 to 2.2; a greatest height of
        // 0.3 gives 4 layers of 0.25.
        const auto n = size_t(std::ceil(gap / max_height));
        if (n == 0)
            continue;
        const double h = gap / double(n);
        double z = prev_top + h;
        const double tolerance = h * 0.5 + 1e-4;
        // How many object layers between the two go unused. Once they are spent, each remaining
        // one must take a planned layer, or the stack would end below the upper kept layer. In the
        // example one is spare: layers 6, 7, 9 and 10 get tops 1.45, 1.7, 1.95 and 2.2, and layer
        // 8, 0.15 off, is left out.
        int64_t leave_out = int64_t(cur) - int64_t(prev) - int64_t(n) - 1;
        for (size_t j = prev + 1; j < cur; ++j) {
            if (std::abs(z - layers[j]->print_z) < tolerance || leave_out < 1) {
                plan[j] = {z, h, 0};
                z += h;
            } else {
                --leave_out;
                // Zero height marks the layer as skipped for the linking below.
                plan[j] = {0, 0, 0};
            }
        }
    }

    // Links come last, as only now is it known which layers have a height. Layer 0 is not visited
    // and keeps pointing to itself.
    for (size_t o = plan.size(); o-- > 1;) {
        if (plan[o].height < skipped_layer_height)
            continue;
        for (size_t k = o; k-- > 0;)
            if (plan[k].height > skipped_layer_height) {
                plan[o].next_layer_nr = k;
                break;
            }
        LogLine() << "plan_layer_heights print_z, height, layer_nr->next_layer_nr: "
                  << plan[o].print_z << " " << plan[o].height << "   " << o << "->"
                  << plan[o].next_layer_nr;
    }
    return plan;
}

} // namespace Plyvex
