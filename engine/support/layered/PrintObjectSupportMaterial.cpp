// The classic layered support driver and its installation as an object step stage.

#include "engine/support/layered/PrintObjectSupportMaterial.hpp"

#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/layered/BottomContacts.hpp"
#include "engine/support/layered/InterfaceLayers.hpp"
#include "engine/support/layered/IntermediateLayers.hpp"
#include "engine/support/layered/RaftLayers.hpp"
#include "engine/support/layered/SupportLayerInstall.hpp"
#include "engine/support/layered/SupportToolpaths.hpp"
#include "engine/support/layered/TopContacts.hpp"
#include "engine/support/layered/TrimmingIslands.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <mutex>

namespace Plyvex {

// Runs the classic support pipeline for one object and registers it as a stage of the object step.
// Each stage fills or edits lists of layer records that the next stages read: contacts,
// intermediate layers, base areas, interfaces, raft, then installation and toolpaths. The order
// matters, because areas are trimmed in place and later stages build on the trimmed result.
// Cancellation is polled between stages and ends the run before anything is installed.
PrintObjectSupportMaterial::PrintObjectSupportMaterial(PrintObject& object)
    : m_object(object), m_params(object, SupportGenVariant::Classic) {}

void PrintObjectSupportMaterial::build_support_layers() {
    scrivo::KVLog& log = scrivo::KVLog::Instance();
    log.debug("Support generator - Start");
    // Owns the layer records that the lists refer to, so it has to live until the toolpaths are
    // done.
    SupportGenLayerStorage storage;
    SupportGenLayerLists lists;
    if (!install_support_records(storage, lists))
        return;
    log.debug("Support generator - Generating tool paths");
    build_support_toolpaths(m_object, m_params, lists);
    log.debug("Support generator - End");
}

bool PrintObjectSupportMaterial::install_support_records(SupportGenLayerStorage& storage,
                                                         SupportGenLayerLists& lists) {
    scrivo::KVLog& log = scrivo::KVLog::Instance();
    const Print& print = *m_object.print();
    const ObjectSlicingParams& slicing = m_object.slicing_parameters();
    log.debug("Support generator - Creating top contacts");
    // Computed once and handed to both contact stages, so top and bottom contacts go by the same
    // plate areas.
    std::vector<Polygons> covered = buildplate_covered(m_object);
    lists.top_contacts = top_contact_layers(m_object, m_params, covered, storage);
    if (lists.top_contacts.empty() || print.canceled())
        return false;

    log.debug("Support generator - Creating bottom contacts");
    // Filled by the bottom contact stage and read again when the base layers are generated.
    std::vector<Polygons> support_areas;
    // One instance serves all the trimming passes below, which use the same xy gap.
    TrimmingIslands islands(m_object, m_params.xy_gap);
    // Runs at one of two places below, depending on whether the contact heights are already final.
    const auto trim_top_contacts = [&] {
        trim_support_layers_by_object(m_object, m_params, lists.top_contacts,
                                      slicing.support_to_object_gap, slicing.object_to_support_gap,
                                      islands);
    };
    // The walk down the object is serial. Unless the intermediate layers take
    // uniform steps, which may change the heights of the top contacts, those
    // are trimmed on the other threads meanwhile; the walk keeps to its own
    // tasks while it waits.
    const bool contacts_keep_heights = !print.config().independent_support_layer_height.value;
    tbb::task_group beside_walk;
    if (contacts_keep_heights)
        beside_walk.run(trim_top_contacts);
    tbb::this_task_arena::isolate([&] {
        lists.bottom_contacts = bottom_contact_layers(m_object, m_params, lists.top_contacts,
                                                      covered, storage, support_areas);
    });
    // Has to come before the cancellation check: the task uses locals of this function by
    // reference, so returning while it runs would leave it with dangling references. With no task
    // started it returns at once.
    beside_walk.wait();
    if (print.canceled())
        return false;
    trim_support_layers_by_object(m_object, m_params, lists.bottom_contacts,
                                  slicing.support_to_object_gap, slicing.object_to_support_gap,
                                  islands);

    log.debug("Support generator - Creating intermediate layers - indices");
    lists.intermediate_layers = place_intermediate_layers(m_object, m_params, lists.bottom_contacts,
                                                          lists.top_contacts, storage);
    // In this mode the heights are settled only once the intermediate layers are placed, and
    // trimming depends on them.
    if (!contacts_keep_heights)
        trim_top_contacts();

    log.debug("Support generator - Creating base layers");
    log.debug("PrintObjectSupportMaterial::generate_base_layers() in parallel - start");
    generate_base_layers(m_object, lists.bottom_contacts, lists.top_contacts,
                         lists.intermediate_layers, support_areas);
    log.debug("PrintObjectSupportMaterial::generate_base_layers() in parallel - end");
    // The intermediate layers get their areas from the base layer stage just above, so they can be
    // trimmed only now.
    trim_support_layers_by_object(m_object, m_params, lists.intermediate_layers,
                                  slicing.support_to_object_gap, slicing.object_to_support_gap,
                                  islands);

    log.debug("Support generator - Trimming top contacts by bottom contacts");
    // Comes before the interfaces, which are derived from the clipped contacts.
    clip_top_contacts_by_bottom_contacts(lists.bottom_contacts, lists.top_contacts);

    log.debug("Support generator - Creating interfaces");
    std::tie(lists.interface_layers, lists.base_interface_layers) =
        generate_interface_layers(m_object.config(), m_params, lists.bottom_contacts,
                                  lists.top_contacts, lists.intermediate_layers, storage);

    log.debug("Support generator - Creating raft");
    // Needed without a raft too: the list then comes back empty, but the call still trims the
    // lowest support layers in place around the object and its brim.
    lists.raft_layers =
        build_raft_layers(m_object, m_params, lists.top_contacts, lists.interface_layers,
                          lists.base_interface_layers, lists.intermediate_layers, storage);
    // The last point at which a cancellation leaves the object without new support layers.
    if (print.canceled())
        return false;

    log.debug("Support generator - Creating layers");
    const bool follows_object = !print.config().independent_support_layer_height.value;
    // The minimum height is passed only when support follows the object's layers and there is a
    // top gap; in the other cases no minimum is given.
    install_support_layers(m_object, lists,
                           follows_object && !m_params.zero_top_gap
                               ? std::optional<double>(m_params.min_support_layer_height)
                               : std::nullopt);
    return true;
}

void install_layered_support() {
    static std::once_flag installed;
    // Later calls do nothing, even from several threads at once.
    std::call_once(installed, [] {
        // Starts from the stages already registered and replaces one entry, so the others stay
        // installed.
        ObjectStepStages stages = object_step_stages();
        stages.layered_support = [](PrintObject& object) {
            PrintObjectSupportMaterial(object).build_support_layers();
        };
        set_object_step_stages(std::move(stages));
    });
}

} // namespace Plyvex
