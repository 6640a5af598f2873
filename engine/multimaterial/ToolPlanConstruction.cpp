/*
 * Builds the plan of which extruders each layer uses, in what order, and which layers carry the
 * purge tower and the skirt. Layer heights are merged first, then the objects add their filaments
 * to the layers, counted from 1 with 0 for "any". Ordering resolves the "any" entries, chains each
 * layer to the end of the one below, and turns the lists zero-based before the purge order is
 * optimised. Tower, summary and skirt passes come last, because they read the final order. All
 * steps share and change the one ToolChangePlan.
 */
#include "engine/multimaterial/ToolPlanConstruction.hpp"

#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/multimaterial/MinimumPurgeOrder.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/utils/PerExtruderValue.hpp"
#include "engine/utils/SortUnique.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace Plyvex {

namespace {

// Heights are in mm. Two heights no further apart than this count as the same layer, and
// comparisons against limits get the same slack, so rounding noise in a sum of layer heights does
// not change a decision.
constexpr double plan_epsilon = 1e-4;

// A range test on the enum, so it depends on the declaration order of ExtrusionRole: a role
// inserted between the two bounds becomes solid here without further notice.
bool is_solid_fill_role(ExtrusionRole role) {
    return role >= ExtrusionRole::InternalSolidInfill && role <= ExtrusionRole::InternalBridge;
}

// A collection answers with the role of its first member, so the members are expected to share one
// role. An empty collection gives Undefined, which callers count as neither solid nor sparse.
ExtrusionRole first_member_role(const ExtrusionEntity& entity) {
    const auto* members = dynamic_cast<const ExtrusionEntityCollection*>(&entity);
    if (!members)
        return entity.role();
    return members->entities.empty() ? ExtrusionRole::Undefined : members->entities.front()->role();
}

bool layer_has_extrusions(const Layer& layer) {
    return std::any_of(layer.layer_regions.begin(), layer.layer_regions.end(),
                       [](const RegionLayer* r) {
                           return !r->perimeters.entities.empty() || !r->fills.entities.empty();
                       });
}

// The smallest "max_layer_height" of the nozzles (0.75 of the nozzle where it
// is 0), raised to the objects' own layer height.
double max_tower_layer_height(const PrintConfig& config, double object_layer_height) {
    double limit = std::numeric_limits<double>::max();
    const std::vector<double>& nozzles = config.nozzle_diameter.values;
    for (size_t i = 0; i < nozzles.size(); ++i) {
        const double max_height = entry_or_first(config.max_layer_height.values, i);
        // With a 0.4 nozzle and a maximum of 0 the limit is 0.75 * 0.4 = 0.3. The smallest value
        // wins, since the tower may be printed by each of the nozzles.
        limit = std::min(limit, max_height == 0. ? 0.75 * nozzles[i] : max_height);
    }
    // Objects with 0.32 layers and a limit of 0.3 give 0.32, otherwise each step between two
    // neighbouring object layers would already count as too far.
    return std::max(limit, object_layer_height);
}

// The printer purges by the flush matrix itself.
bool is_mirel_printer(const Print& print) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    return print.config().printer_model.value.rfind("Mirel", 0) == 0;
}

// A plan for the whole print carries its config directly, a plan for one object reaches it through
// the object. Null comes back when neither is set, and order_for_minimum_purge then does nothing.
const PrintConfig* plan_config(const ToolChangePlan& plan) {
    if (plan.print_config)
        return plan.print_config;
    return plan.print_object ? &plan.print_object->print()->config() : nullptr;
}

// Moves `extruder` to the front when it occurs after the front.
void move_to_front(std::vector<uint32_t>& list, uint32_t extruder) {
    const auto it = std::find(list.begin(), list.end(), extruder);
    // Only the one element moves and the others keep their order: 3 in [1, 2, 3] gives [3, 1, 2].
    // An extruder that is not in the list leaves it unchanged.
    if (it != list.end() && it != list.begin())
        std::rotate(list.begin(), it, it + 1);
}

// The ordering of a layer from the extruder the previous one ends with: a
// lone "any" takes it, a leading "any" goes, `last` moves to the front.
void order_after(std::vector<uint32_t>& list, uint32_t last) {
    // The list must not be empty, and a 0 is looked for only at the front, which holds because
    // gather_object_extruders leaves the lists sorted. With `last` 2, [0] becomes [2] and [0, 1,
    // 2] becomes [2, 1].
    if (list.size() == 1 && list.front() == 0) {
        list.front() = last;
        return;
    }
    if (list.front() == 0)
        list.erase(list.begin());
    move_to_front(list, last);
}

// Must run once per plan and only after the "any" entries are resolved: afterwards 0 means the
// first extruder and can no longer be told from "any". A 0 that is still left becomes the first
// extruder instead of wrapping around.
void make_zero_based(ToolChangePlan& plan) {
    for (LayerToolSet& layer : plan.layers)
        for (uint32_t& extruder : layer.extruders)
            extruder = extruder > 0 ? extruder - 1 : 0;
}

// Orders the wall filaments of the first layer by their smallest island, largest first, so the
// filament with the tiniest island comes last. A configured print sequence can then override that
// order.
std::vector<int32_t> first_layer_order_of(const Print& print,
                                          const std::vector<const PrintObject*>& objects,
                                          const ConfigOptionFloatOrPercent& width_option) {
    const double nozzle = entry_or_first(print.config().nozzle_diameter.values, 0);
    const double width =
        std::abs(width_option.percent ? nozzle * width_option.value / 100. : width_option.value);
    // Slices are measured in units of 1e-6 mm, hence the division: a width of 0.42 mm shrinks the
    // island by 84000 units, or 0.084 mm, on each side.
    const float shrink = float(-0.2 * width / 1e-6);
    std::map<int32_t, double> smallest_area;
    for (const PrintObject* object : objects) {
        if (object->layers().empty())
            continue;
        for (const RegionLayer* region_layer : object->layers().front()->layer_regions) {
            const int32_t filament = region_layer->region().config().wall_filament.value;
            for (const ExPolygon& island : region_layer->raw_slices) {
                // An island that vanishes under the shrink is too thin to count, and must not make
                // its filament look like the one with the smallest area.
                if (offset_to_expolygons(island, shrink, JoinType::Miter, 3.0).empty())
                    continue;
                const double area = island.contour.signed_area();
                const auto [it, inserted] = smallest_area.emplace(filament, area);
                if (!inserted && area < it->second)
                    it->second = area;
            }
        }
    }
    std::vector<int32_t> order;
    for (const auto& entry : smallest_area) {
        const double area = entry.second;
        // Inserts before the first filament with a smaller area. Areas of 50, 80 and 20 for
        // filaments 1, 2 and 3 give [1], then [2, 1], then [2, 1, 3]. Equal areas keep the lower
        // filament number first, because the map is walked in ascending order.
        const auto before = std::find_if(order.begin(), order.end(), [&](int32_t other) {
            return smallest_area.at(other) < area;
        });
        order.insert(before, entry.first);
    }
    const auto* sequence =
        print.full_print_config().option<ConfigOptionInts>("first_layer_print_sequence");
    // A sequence with fewer entries than the filaments found is ignored as a whole, and the order
    // by area stands.
    if (sequence && sequence->values.size() >= order.size()) {
        const std::vector<int32_t>& seq = sequence->values;
        const auto rank = [&](int32_t f) { return std::find(seq.begin(), seq.end(), f); };
        std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return rank(a) != seq.end() && rank(b) != seq.end() && rank(a) < rank(b);
        });
    }
    return order;
}

} // namespace

// Appends one layer for each group of nearly equal heights, at the middle of the group. Groups are
// measured from their lowest height and not from neighbour to neighbour, so a long chain of tiny
// steps cannot melt into one layer. Heights 0.2, 0.20005 and 0.4 give layers at 0.200025 and 0.4.
void merge_layer_heights(ToolChangePlan& plan, std::vector<double> heights) {
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    for (size_t i = 0; i < heights.size();) {
        size_t j = i;
        while (j + 1 < heights.size() && heights[j + 1] <= heights[i] + plan_epsilon)
            ++j;
        plan.layers.emplace_back(0.5 * (heights[i] + heights[j]));
        i = j + 1;
    }
}

std::vector<FilamentSwitch> custom_tool_changes(const CustomGCodeInfo& info,
                                                size_t extruder_count) {
    std::vector<FilamentSwitch> switches;
    for (const CustomGCodeItem& item : info.gcodes) {
        if (item.type != 2)
            continue;
        // Extruders count from 1 here, so the count itself is still valid. A 0 passes too and
        // later ends the override, while a negative or too large number falls back to extruder 1.
        const bool valid = item.extruder >= 0 && size_t(item.extruder) <= extruder_count;
        switches.emplace_back(item.print_z, valid ? uint32_t(item.extruder) : 1u);
    }
    return switches;
}

// Adds one object's filaments to the layers, so it runs once per object on the same plan. The
// lists are sorted and made unique at the end of each run, and a later object can add to them
// again. `switches` must be in ascending height, because they are consumed in step with the
// object's layers.
void gather_object_extruders(ToolChangePlan& plan, PrintObject& object,
                             const std::vector<FilamentSwitch>& switches) {
    const PrintObjectConfig& oc = object.config();
    const uint32_t support_filament = uint32_t(std::max(oc.support_filament.value, 0));
    const uint32_t interface_filament = uint32_t(std::max(oc.support_interface_filament.value, 0));
    for (const SupportLayer* support_layer : object.support_layers()) {
        LayerToolSet& layer = plan.layer_tools_at(support_layer->print_z);
        const ExtrusionRole role = support_layer->support_fills.role();
        const bool multiple = role == ExtrusionRole::Multiple;
        const bool body =
            role == ExtrusionRole::Support || role == ExtrusionRole::SupportTransition || multiple;
        const bool interface = role == ExtrusionRole::SupportInterface || multiple;
        if (body)
            layer.extruders.push_back(support_filament);
        if (interface)
            layer.extruders.push_back(interface_filament);
        if (!body && !interface)
            continue;
        layer.prints_support = true;
        layer.purge_plan.layer = &layer;
        // Support may absorb purge only where its filament is 0, that is free to be chosen. With
        // mixed support one free part is enough; otherwise just the part that is present decides.
        if (oc.flush_into_support.value) {
            const bool free_body = support_filament == 0;
            const bool free_interface = interface_filament == 0;
            layer.purge_plan.has_overridable |= multiple ? free_body || free_interface
                                                : body   ? free_body
                                                         : free_interface;
        }
    }

    const PrintConfig* config = plan.print_config;
    std::vector<int32_t> first_layer_walls;
    size_t next_switch = 0;
    uint32_t override_filament = 0;
    for (size_t index = 0; index < object.layers().size(); ++index) {
        const Layer& object_layer = *object.layers()[index];
        LayerToolSet& layer = plan.layer_tools_at(object_layer.print_z);
        // Switches up to and including this layer's height are used up, and the last one wins if
        // several fall between two layers. The override then stays in force for the layers above
        // until the next switch.
        while (next_switch < switches.size() &&
               switches[next_switch].first < object_layer.print_z + plan_epsilon)
            override_filament = switches[next_switch++].second;
        layer.override_extruder = override_filament;
        layer.purge_plan.layer = &layer;
        // Whether some of the collections must print with their own filament.
        const auto some_keep_filament = [&](const ExtrusionEntitiesPtr& entities,
                                            const PrintRegion& region) {
            // Only a plan for the whole print has a config here. In a plan for one object each
            // collection keeps its own filament and nothing is marked overridable.
            if (!config)
                return true;
            bool keep = false;
            // No early exit at the first collection that keeps its filament: a later one may still
            // be able to take purge, and has_overridable would miss it.
            for (const ExtrusionEntity* entity : entities) {
                const bool can = layer.purge_plan.can_take_purge(*entity, *config, object, region);
                layer.purge_plan.has_overridable |= can;
                keep |= !can;
            }
            return keep;
        };
        for (const RegionLayer* region_layer : object_layer.layer_regions) {
            const PrintRegion& region = region_layer->region();
            const PrintRegionConfig& rc = region.config();
            if (!region_layer->perimeters.entities.empty()) {
                // When all wall collections can take purge, no filament is asked for, since they
                // can be printed with whatever the layer has loaded. The layer still counts as
                // printing the object.
                if (some_keep_filament(region_layer->perimeters.entities, region)) {
                    const uint32_t filament = override_filament != 0
                                                  ? override_filament
                                                  : uint32_t(std::max(rc.wall_filament.value, 0));
                    layer.extruders.push_back(filament);
                    if (index == 0)
                        first_layer_walls.push_back(int32_t(filament));
                }
                layer.prints_object = true;
            }
            bool solid = false;
            bool sparse = false;
            for (const ExtrusionEntity* fill : region_layer->fills.entities) {
                const ExtrusionRole role = first_member_role(*fill);
                solid |= is_solid_fill_role(role);
                // Undefined is excluded by name, otherwise an empty collection would pass as
                // sparse infill and request a filament for nothing.
                sparse |= !is_solid_fill_role(role) && role != ExtrusionRole::Undefined;
            }
            if (!solid && !sparse)
                continue;
            if (some_keep_filament(region_layer->fills.entities, region)) {
                if (override_filament != 0) {
                    layer.extruders.push_back(override_filament);
                } else {
                    if (solid)
                        layer.extruders.push_back(
                            uint32_t(std::max(rc.solid_infill_filament.value, 0)));
                    if (sparse)
                        layer.extruders.push_back(
                            uint32_t(std::max(rc.sparse_infill_filament.value, 0)));
                }
            }
            layer.prints_object = true;
        }
    }
    sort_unique(first_layer_walls);
    object.first_layer_wall_extruders() = std::move(first_layer_walls);

    // A layer whose extrusions can all take purge has asked for no filament, yet something must
    // print it, so it gets the "any" entry. If another object later adds a real filament, the
    // ordering drops this 0 again.
    for (LayerToolSet& layer : plan.layers) {
        sort_unique(layer.extruders);
        if (layer.extruders.empty() && layer.prints_object)
            layer.extruders.push_back(0);
    }
}

std::vector<int32_t> first_layer_order(const Print& print) {
    const std::vector<const PrintObject*> objects(print.objects().begin(), print.objects().end());
    return first_layer_order_of(print, objects, print.config().initial_layer_line_width);
}

std::vector<int32_t> first_layer_order(const PrintObject& object) {
    return first_layer_order_of(*object.print(), {&object}, object.config().line_width);
}

// Puts the lowest layer into the given order, chains the layers above to it and hands the plan on
// to the purge optimisation. Filaments in `order` count from 1 and those the layer does not use
// are skipped. The lists must still count from 1 as well, because they are made zero-based here.
void apply_first_layer_order(ToolChangePlan& plan, const std::vector<int32_t>& order) {
    if (plan.layers.empty() || order.empty())
        return;
    std::vector<uint32_t>& lowest = plan.layers.front().extruders;
    const std::vector<uint32_t> given = lowest;
    std::vector<bool> taken(given.size(), false);
    lowest.clear();
    for (int32_t filament : order) {
        const auto it = std::find(given.begin(), given.end(), uint32_t(filament));
        if (filament > 0 && it != given.end()) {
            lowest.push_back(uint32_t(filament));
            taken[size_t(it - given.begin())] = true;
        }
    }
    // Filaments the order does not name, such as those of the support, follow in their former
    // sequence. With [0, 1, 3] given and the order [3, 2], the result is [3, 1]: the 0 is dropped,
    // as a real filament is there to print it.
    for (size_t i = 0; i < given.size(); ++i)
        if (!taken[i] && given[i] != 0)
            lowest.push_back(given[i]);
    // The layer held nothing but "any", or was empty, so it takes the first filament of the order.
    if (lowest.empty())
        lowest.push_back(uint32_t(std::max(order.front(), 0)));
    uint32_t last = lowest.back();
    for (size_t k = 1; k < plan.layers.size(); ++k) {
        std::vector<uint32_t>& list = plan.layers[k].extruders;
        if (list.empty())
            continue;
        // Starting with the extruder that is already loaded saves a tool change between the
        // layers. Empty layers are skipped and leave `last` as it was.
        order_after(list, last);
        last = list.back();
    }
    make_zero_based(plan);
    order_for_minimum_purge(plan);
}

// Orders the layers when there is no first-layer order or the caller fixes the starting extruder.
// `first_extruder` counts from 0 while the lists still count from 1, hence the + 1 below. Without
// one, the first real filament found from the bottom up is used.
void order_from_first_extruder(ToolChangePlan& plan, uint32_t first_extruder) {
    if (plan.layers.empty())
        return;
    uint32_t last = 0;
    if (first_extruder != NO_EXTRUDER) {
        last = first_extruder + 1;
    } else {
        for (const LayerToolSet& layer : plan.layers) {
            const auto it = std::find_if(layer.extruders.begin(), layer.extruders.end(),
                                         [](uint32_t e) { return e != 0; });
            if (it != layer.extruders.end()) {
                last = *it;
                break;
            }
        }
        // No layer names a real filament, so the lists hold nothing but 0, which already reads as
        // the first extruder in a zero-based plan.
        if (last == 0)
            return;
    }
    const PrintConfig* config = plan_config(plan);
    const bool prime_soluble_first = plan.print_config && config->enable_prime_tower.value;
    const double lowest_z = plan.layers.front().print_z;
    for (LayerToolSet& layer : plan.layers) {
        std::vector<uint32_t>& list = layer.extruders;
        if (list.empty())
            continue;
        const bool lone_any = list.size() == 1 && list.front() == 0;
        order_after(list, last);
        // On the lowest layer a soluble filament goes first, even ahead of the requested first
        // extruder. It trades places with the front instead of shifting the list: [1, 2, 3] with 3
        // soluble becomes [3, 2, 1].
        if (!lone_any && prime_soluble_first && layer.print_z == lowest_z) {
            const auto soluble = std::find_if(list.begin(), list.end(), [&](uint32_t e) {
                return e > 0 && entry_or_first(config->filament_soluble.values, e - 1);
            });
            if (soluble != list.end())
                std::iter_swap(list.begin(), soluble);
        }
        last = list.back();
    }
    make_zero_based(plan);
    order_for_minimum_purge(plan);
}

// Expects zero-based lists. Each layer is reordered from the extruder that the last non-empty
// layer below ends with, so the layers must be handled from the bottom up.
void order_for_minimum_purge(ToolChangePlan& plan) {
    const PrintConfig* config = plan_config(plan);
    if (!config || plan.layers.empty())
        return;
    const PurgeVolumeTable volumes = purge_volume_table(*config, plan.mirel_printer);
    uint32_t previous = NO_EXTRUDER;
    for (size_t k = 0; k < plan.layers.size(); ++k) {
        std::vector<uint32_t>& list = plan.layers[k].extruders;
        if (list.empty())
            continue;
        // The lowest layer keeps its order, which was chosen by first-layer rules and not by purge
        // volume. Lists of more than 12 extruders keep the order they came with.
        if (k >= 1 && list.size() <= 12)
            list = minimum_purge_order(volumes, list, previous);
        previous = list.back();
    }
}

// Decides which layers print the tower, how many tool changes each must have room for and how
// thick each tower layer is. It needs the final extruder order, and it may insert a layer, so
// indices into the layers taken earlier no longer hold afterwards.
void plan_tower_layers(ToolChangePlan& plan, const PrintConfig& config, double object_bottom,
                       double max_tower_layer_height) {
    std::vector<LayerToolSet>& layers = plan.layers;
    if (layers.empty())
        return;
    uint32_t previous = NO_EXTRUDER;
    for (LayerToolSet& layer : layers) {
        layer.tower_partitions = layer.extruders.size();
        if (layer.extruders.empty())
            continue;
        // Starting with the loaded extruder, or being the first layer to print, costs no change.
        // The lists [0, 1], [1, 0] and [2] therefore give 1, 1 and 1.
        if (previous == NO_EXTRUDER || previous == layer.extruders.front())
            --layer.tower_partitions;
        previous = layer.extruders.back();
    }
    // Upper tower layers rest on the lower ones, so a layer reserves at least as much as those
    // above it: counts 0, 2, 1 become 2, 2, 1. The walk goes downwards so that the maximum carries
    // through.
    for (size_t i = layers.size() - 1; i-- > 0;)
        layers[i].tower_partitions =
            std::max(layers[i].tower_partitions, layers[i + 1].tower_partitions);
    const bool smooth_timelapse = config.timelapse_type.value == TimelapseType(1);
    // Layers up to the object's bottom carry the tower even without a tool change, so that it
    // starts from the bed.
    for (LayerToolSet& layer : layers)
        layer.prints_tower =
            (layer.prints_object && (smooth_timelapse || layer.tower_partitions > 0)) ||
            layer.print_z < object_bottom + plan_epsilon;

    // A raft or support below the object: the tower must not leap up to the object.
    for (size_t k = 0; k + 1 < layers.size(); ++k) {
        // Finds the one place where the layers pass from below the object's bottom to above it.
        // The loop ends after handling it.
        if (!(layers[k].print_z < object_bottom + plan_epsilon &&
              object_bottom + plan_epsilon <= layers[k + 1].print_z))
            continue;
        size_t j = k + 1;
        while (j < layers.size() && !layers[j].prints_tower)
            ++j;
        if (j < layers.size() &&
            layers[j].print_z - layers[k].print_z > max_tower_layer_height + plan_epsilon) {
            // With tower layers at 0.6 and 1.2 and a limit of 0.3, the middle is 0.9. A layer
            // already there is used, otherwise one is inserted.
            const double mid = 0.5 * (layers[k].print_z + layers[j].print_z);
            size_t m = k + 1;
            while (m < layers.size() && layers[m].print_z < mid - plan_epsilon)
                ++m;
            if (m < layers.size() && std::abs(layers[m].print_z - mid) <= plan_epsilon) {
                layers[m].prints_tower = true;
            } else {
                LayerToolSet inserted(mid);
                inserted.prints_tower = true;
                // Layer j lies above the middle, so m stops at j at the latest and the index is
                // valid. The reference must be read before the insertion, which may move the
                // elements.
                const LayerToolSet& above = layers[m];
                // Taking the extruder the next layer starts with means the inserted layer adds no
                // tool change of its own between itself and that layer.
                if (!above.extruders.empty())
                    inserted.extruders.push_back(above.extruders.front());
                inserted.tower_partitions = above.tower_partitions;
                layers.insert(layers.begin() + std::ptrdiff_t(m), std::move(inserted));
            }
        }
        break;
    }

    // The tower's layers are never further apart than the printer allows.
    for (size_t i = 1; i < layers.size(); ++i) {
        // The front and back read below need filled lists, so the walk ends at the first empty
        // one.
        if (layers[i - 1].extruders.empty() || layers[i].extruders.empty())
            break;
        // A tool change on the way into this layer or within it needs the tower to purge on.
        if (!layers[i].prints_tower &&
            (layers[i - 1].extruders.back() != layers[i].extruders.front() ||
             layers[i].extruders.size() > 1))
            layers[i].prints_tower = true;
        double d = layers[i].print_z;
        for (size_t m = i + 1; m + 1 < layers.size(); ++m) {
            if (layers[m].prints_tower)
                break;
            // Looks one layer ahead and marks the last layer before the distance grows too large.
            // From 0.2 with layers 0.1 apart and a limit of 0.3, the layer at 0.6 would be 0.4
            // away, so 0.5 is marked and the distance counts from there.
            if (layers[m + 1].print_z - d > max_tower_layer_height + plan_epsilon) {
                layers[m].prints_tower = true;
                d = layers[m].print_z;
            }
        }
    }

    // Runs once the tower layers are settled, since a thickness spans the layers left out in
    // between: tower layers at 0.2, 0.4 and 1.0 get 0.2, 0.2 and 0.6.
    double previous_z = 0.;
    for (LayerToolSet& layer : layers) {
        if (!layer.prints_tower)
            continue;
        layer.tower_layer_height = layer.print_z - previous_z;
        previous_z = layer.print_z;
    }
}

// Starts from scratch, so it can be repeated after the lists change. Both extruders stay
// NO_EXTRUDER when no layer uses any.
void sum_up_extruders(ToolChangePlan& plan, bool prime) {
    plan.first_extruder = NO_EXTRUDER;
    plan.last_extruder = NO_EXTRUDER;
    plan.all_extruders.clear();
    for (const LayerToolSet& layer : plan.layers) {
        if (!layer.extruders.empty() && plan.first_extruder == NO_EXTRUDER)
            plan.first_extruder = layer.extruders.front();
        if (!layer.extruders.empty())
            plan.last_extruder = layer.extruders.back();
        plan.all_extruders.insert(plan.all_extruders.end(), layer.extruders.begin(),
                                  layer.extruders.end());
    }
    sort_unique(plan.all_extruders);
    if (prime && !plan.all_extruders.empty()) {
        const auto it =
            std::find(plan.all_extruders.begin(), plan.all_extruders.end(), plan.first_extruder);
        // With priming, the extruder the layers start with moves to the end, so it is the one
        // loaded when the list has been run through. All extruders [0, 1, 2] with 1 first become
        // [0, 2, 1], and the plan then starts with 0.
        if (it != plan.all_extruders.end())
            std::rotate(it, it + 1, plan.all_extruders.end());
        plan.first_extruder = plan.all_extruders.front();
    }
}

// Marks the lowest layer and each layer that prints an object for the skirt, then fills wide gaps
// between them. It ends at the last object layer, so support above that gets no skirt.
void plan_skirt_layers(ToolChangePlan& plan, double max_tower_layer_height) {
    std::vector<LayerToolSet>& layers = plan.layers;
    if (layers.empty() || layers.front().extruders.empty())
        return;
    for (size_t i = 0;;) {
        layers[i].prints_skirt = true;
        size_t j = i + 1;
        while (j < layers.size() && !layers[j].prints_object)
            ++j;
        if (j == layers.size())
            return;
        double last_z = layers[i].print_z;
        for (size_t k = i + 1; k < j; ++k) {
            // Index k + 1 is at most j, which is a valid layer. With a skirt at 0.2, support at
            // 0.4 and 0.6, an object layer at 0.8 and a limit of 0.3, both support layers are
            // marked, since skipping either leaves a step of 0.4.
            if (layers[k + 1].print_z - last_z <= max_tower_layer_height + plan_epsilon)
                continue;
            // A skirt needs an extruder to print it, so the search goes back to the nearest layer
            // that has one. Arriving at a layer already marked means nothing closer exists, and
            // this gap is given up.
            size_t s = k;
            while (s > i && layers[s].extruders.empty())
                --s;
            if (layers[s].prints_skirt)
                break;
            layers[s].prints_skirt = true;
            last_z = layers[s].print_z;
        }
        i = j;
    }
}

// The steps depend on each other: layers must exist before filaments are gathered, and all objects
// must be gathered before ordering, because that ends the counting from 1.
ToolChangePlan build_print_tool_plan(const Print& print, uint32_t first_extruder, bool prime) {
    const PrintConfig& config = print.config();
    ToolChangePlan plan;
    plan.print_config = &config;
    plan.mirel_printer = is_mirel_printer(print);
    std::vector<double> heights;
    double object_bottom = 0.;
    double object_layer_height = 0.;
    for (const PrintObject* object : print.objects()) {
        for (const Layer* layer : object->layers())
            heights.push_back(layer->print_z);
        for (const SupportLayer* layer : object->support_layers())
            heights.push_back(layer->print_z);
        const auto printing =
            std::find_if(object->layers().begin(), object->layers().end(),
                         [](const Layer* layer) { return layer_has_extrusions(*layer); });
        if (printing != object->layers().end())
            object_bottom = (*printing)->print_z - (*printing)->height;
        object_layer_height = std::max(object_layer_height, object->config().layer_height.value);
    }
    merge_layer_heights(plan, std::move(heights));
    const double max_tower_height = max_tower_layer_height(config, object_layer_height);

    const size_t extruder_count = config.filament_diameter.values.size();
    const CustomGCodeInfo plate = print.model().plate_custom_gcodes();
    std::vector<FilamentSwitch> switches;
    // Switches set by height apply only when the objects use a single filament, as an override
    // replaces the wall and infill filaments of whole layers.
    if (extruder_count >= 2 && print.object_extruders().size() == 1 && plate.mode == 2)
        switches = custom_tool_changes(plate, extruder_count);
    for (PrintObject* object : print.objects())
        gather_object_extruders(plan, *object, switches);

    if (first_extruder == NO_EXTRUDER) {
        const std::vector<int32_t> order = first_layer_order(print);
        if (!order.empty())
            apply_first_layer_order(plan, order);
        else
            order_from_first_extruder(plan, NO_EXTRUDER);
    } else {
        order_from_first_extruder(plan, first_extruder);
    }
    plan_tower_layers(plan, config, object_bottom, max_tower_height);
    sum_up_extruders(plan, prime);
    plan_skirt_layers(plan, max_tower_height);
    return plan;
}

// Follows the same steps for one object. Leaving print_config unset makes gather_object_extruders
// keep the object's own filaments and turns off the soluble-first rule. An object without layers
// returns an empty plan early, so the first layer can be read below.
ToolChangePlan build_object_tool_plan(PrintObject& object, uint32_t first_extruder, bool prime) {
    const Print& print = *object.print();
    ToolChangePlan plan;
    plan.print_object = &object;
    plan.mirel_printer = is_mirel_printer(print);
    if (object.layers().empty())
        return plan;
    std::vector<double> heights;
    for (const Layer* layer : object.layers())
        heights.push_back(layer->print_z);
    for (const SupportLayer* layer : object.support_layers())
        heights.push_back(layer->print_z);
    merge_layer_heights(plan, std::move(heights));
    const double max_tower_height =
        max_tower_layer_height(print.config(), object.config().layer_height.value);
    gather_object_extruders(plan, object, {});
    const std::vector<int32_t> order =
        first_extruder == NO_EXTRUDER ? first_layer_order(object) : std::vector<int32_t>();
    // Without a first-layer order the lists are still ordered from the first
    // filament used, so that they hold extruders from 0 like every plan.
    if (!order.empty())
        apply_first_layer_order(plan, order);
    else
        order_from_first_extruder(plan, first_extruder);
    const Layer& first = *object.layers().front();
    plan_tower_layers(plan, print.config(), first.print_z - first.height, max_tower_height);
    sum_up_extruders(plan, prime);
    plan_skirt_layers(plan, max_tower_height);
    return plan;
}

// Registers the builder as a callback. A null object selects the plan for the whole print.
void install_tool_plan_construction() {
    set_tool_plan_construction(
        [](const Print& print, PrintObject* object, uint32_t first_extruder, bool prime) {
            return object ? build_object_tool_plan(*object, first_extruder, prime)
                          : build_print_tool_plan(print, first_extruder, prime);
        });
}

} // namespace Plyvex
