// The raft contact of the organic tree support and the tips it replaces.

#include "engine/support/organic/RaftContact.hpp"

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/SegmentGrid.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/TipPlacer.hpp"

#include <algorithm>

namespace Plyvex {

// Gives the raft its top contact from the object's first layer and later clears what lies below
// the trees' first layer. add_raft_contact passes the islands to the placer at depth 0, which
// means the top contact list, and returns their layer index. trim_below_raft_contact takes that
// index once the tips exist and reads the expanded outline back from the same list. Lengths in mm
// are divided by 1e-6 to get scaled units, so a raft_expansion of 2 mm becomes 2,000,000.
int64_t add_raft_contact(const PrintObject& object, const OrganicTreeParameters& params,
                         RoofPlacer& placer) {
    if (object.config().raft_layers.value <= 0 || object.layers().empty())
        return -1;
    const std::vector<double>& raft_z = params.raft_layers_z();
    if (raft_z.empty())
        return -1;
    const double contact_z = object.slicing_parameters().raft_contact_top;
    // Searches from the top down with 1e-4 mm of slack. For heights 0.3, 0.6, 0.9 and 1.2 and a
    // contact at 0.9, index 3 is too high and index 2 is kept. Index 0 is the fallback even if it
    // lies above the contact.
    size_t idx = raft_z.size() - 1;
    while (idx > 0 && raft_z[idx] > contact_z + 1e-4)
        --idx;
    const ExPolygons& islands = object.layers().front()->sliced_polygons;
    const double expansion = object.config().raft_expansion.value;
    const Polygons area =
        expansion > 0 ? offset_polygons(islands, float(expansion / 1e-6), JoinType::Miter, 3.0)
                      : expolygons_to_polygons(islands);
    placer.put_roof(area, idx, 0);
    return int64_t(idx);
}

void trim_below_raft_contact(const PrintObject& object, int64_t raft_contact,
                             SupportGenLayerPtrs& top_contacts, BranchLayers& layers) {
    if (raft_contact < 0)
        return;
    const ObjectSlicingParams& slicing = object.slicing_parameters();
    const uint64_t raft_count = slicing.raft_base_layer_count + slicing.raft_interface_layer_count;
    // The first support layer the trees stand on.
    const size_t first = raft_count > 0 ? size_t(raft_count - 1) : 0;
    // With 3 base and 2 interface raft layers, first is 4 and layers 0 to 3 are emptied. The two
    // lists can differ in length, so each has its own bounds check. The null entries left here are
    // why the contact is tested for null below.
    for (size_t i = 0; i < first; ++i) {
        if (i < top_contacts.size())
            top_contacts[i] = nullptr;
        if (i < layers.size())
            layers[i].clear();
    }
    const double expansion = object.config().raft_expansion.value;
    if (expansion <= 0 || first >= layers.size() || size_t(raft_contact) >= top_contacts.size() ||
        top_contacts[size_t(raft_contact)] == nullptr)
        return;
    const Polygons& raft = top_contacts[size_t(raft_contact)]->polygons;
    if (raft.empty())
        return;
    SegmentGrid grid;
    BoundingBox box = extents_of_polygons(raft);
    box.inflate(100);
    grid.set_box(box);
    grid.build_from_lines(raft, {}, 10000000);
    const double threshold = expansion / 1e-6 * 2;
    ElementLayer& layer = layers[first];
    // A negative distance marks a tip inside the outline; a tip for which the query returns false
    // stays. add_tip sets result_point to the tip's own position, so it can be tested before any
    // branch is placed.
    std::erase_if(layer, [&](const BranchElement& e) {
        double distance = 0;
        return grid.nearest_signed_distance(e.state.result_point, int32_t(threshold), distance) &&
               distance < 0;
    });
}

} // namespace Plyvex
