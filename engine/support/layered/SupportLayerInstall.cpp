// Installation of support layer records as the object's support layers.

#include "engine/support/layered/SupportLayerInstall.hpp"

#include "engine/print/PrintObject.hpp"
#include "engine/print/SupportLayer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plyvex {
namespace {

// Gathers the record lists of a run into one sorted list, groups records of nearly equal print_z
// and adds a support layer to the object for a group that has area. Sorting must come first, since
// both the thinning of bottom contacts and the grouping compare neighbours. The records are
// changed in place through their pointers, so later steps see the shared print_z. The nearest
// point search stands apart from this.
constexpr double install_epsilon = 1e-4;

void drop_thin_bottom_contacts(SupportGenLayerPtrs& layers, double limit) {
    if (layers.size() < 3)
        return;
    // The first and last records lack a neighbour on one side and are skipped. Marked records stay
    // in the list until the loop ends, so distances are still measured to them.
    for (size_t j = 1; j + 1 < layers.size(); ++j) {
        SupportGenLayer& layer = *layers[j];
        if (layer.kind != SupportGenLayerType::BottomContact)
            continue;
        const double below = layer.print_z - layers[j - 1]->print_z;
        const double above = layers[j + 1]->print_z - layer.print_z;
        // With a limit of 0.1 mm, a gap of 0.08 on either side drops the contact, while a gap of
        // 0.1 keeps it despite rounding.
        if (limit - install_epsilon > below || limit - install_epsilon > above)
            layer.kind = SupportGenLayerType::Undecided;
    }
    std::erase_if(
        layers, [](const SupportGenLayer* l) { return l->kind == SupportGenLayerType::Undecided; });
}

} // namespace

SupportGenLayerPtrs install_support_layers(PrintObject& object, const SupportGenLayerLists& lists,
                                           std::optional<double> thin_bottom_contact_limit) {
    SupportGenLayerPtrs layers;
    layers.reserve(lists.raft_layers.size() + lists.bottom_contacts.size() +
                   lists.top_contacts.size() + lists.intermediate_layers.size() +
                   lists.interface_layers.size() + lists.base_interface_layers.size());
    for (const SupportGenLayerPtrs* list :
         {&lists.raft_layers, &lists.bottom_contacts, &lists.top_contacts,
          &lists.intermediate_layers, &lists.interface_layers, &lists.base_interface_layers})
        layers.insert(layers.end(), list->begin(), list->end());
    std::sort(layers.begin(), layers.end(), support_layer_order);
    if (thin_bottom_contact_limit)
        drop_thin_bottom_contacts(layers, *thin_bottom_contact_limit);

    int32_t layer_id = 0;
    int32_t interface_counter = 0;
    for (size_t i = 0; i < layers.size();) {
        size_t end = i + 1;
        // The group is measured from its first record, not chained: of 0.2, 0.20008 and 0.20015,
        // the third starts a new group.
        while (end < layers.size() && layers[end]->print_z <= layers[i]->print_z + install_epsilon)
            ++end;
        const double z = 0.5 * (layers[i]->print_z + layers[end - 1]->print_z);
        double height = std::numeric_limits<double>::max();
        bool any_area = false;
        bool has_interface = false;
        bool has_top_contact = false;
        bool only_top_contacts = true;
        double contact_bottom = 0;
        for (size_t k = i; k < end; ++k) {
            SupportGenLayer& layer = *layers[k];
            // Records without area still lower the group's height and take its z, but have no say
            // in the interface flags.
            height = std::min(height, layer.height);
            layer.print_z = z;
            if (layer.polygons.empty())
                continue;
            any_area = true;
            if (is_interface_kind(layer.kind)) {
                has_interface = true;
                if (layer.kind == SupportGenLayerType::TopContact) {
                    has_top_contact = true;
                    contact_bottom = layer.lower_z;
                } else {
                    only_top_contacts = false;
                }
            }
        }
        i = end;
        // A group without area uses up neither a layer id nor an interface id.
        if (!any_area)
            continue;
        const bool contacts_only = has_top_contact && only_top_contacts;
        int32_t interface_id = interface_counter;
        if (contacts_only) {
            // A contact resting on an installed layer continues its pattern;
            // the scan runs to the first layer so that the earliest match wins.
            const SupportLayerPtrs& installed = object.support_layers();
            for (size_t k = installed.size(); k-- > 0;)
                if (std::abs(installed[k]->print_z - contact_bottom) < install_epsilon)
                    interface_id = int32_t(installed[k]->interface_id + 1);
        }
        object.add_support_layer(layer_id++, interface_id, height, z);
        // Contact-only layers do not advance the counter. After dense layers with ids 0 and 1 it
        // stands at 2, and a contact resting on the second gets 1 + 1 = 2 as well.
        if (has_interface && !contacts_only)
            ++interface_counter;
    }
    return layers;
}

const Point* find_nearest_point(const Points& points, const Point& p) {
    const Point* best = nullptr;
    double best_d2 = std::numeric_limits<double>::infinity();
    for (const Point& q : points) {
        // Doubles are used because squared coordinate differences could overflow the integer type.
        const double dx = double(q.x) - double(p.x);
        const double dy = double(q.y) - double(p.y);
        const double d2 = dx * dx + dy * dy;
        // The strict comparison keeps the earlier of two equally near points. The result points
        // into the caller's list and lives no longer than its elements.
        if (d2 < best_d2) {
            best_d2 = d2;
            best = &q;
        }
    }
    return best;
}

} // namespace Plyvex
