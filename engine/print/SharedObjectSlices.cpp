#include "engine/print/SharedObjectSlices.hpp"

#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

// Present in neither, or in both with equal values.
bool same_extruder_key(const DynamicConfig& a, const DynamicConfig& b) {
    const ConfigOption* x = a.get_option("extruder");
    const ConfigOption* y = b.get_option("extruder");
    if (!x || !y)
        return !x && !y;
    return *x == *y;
}

// The object's extruder as printing reads it: a missing or 0 "extruder" is the first one.
int32_t object_extruder(const DynamicConfig& config) {
    const ConfigOption* extruder = config.get_option("extruder");
    return extruder != nullptr && extruder->getInt() != 0 ? extruder->getInt() : 1;
}

// Equal object settings, whatever form the same extruder takes: a copy of an object names
// extruder 1 where its original may name none.
bool same_object_settings(const DynamicConfig& a, const DynamicConfig& b) {
    if (object_extruder(a) != object_extruder(b))
        return false;
    const auto contained = [](const DynamicConfig& x, const DynamicConfig& y) {
        for (const auto& [key, option] : x.options()) {
            if (key == "extruder")
                continue;
            const ConfigOption* other = y.get_option(key);
            if (other == nullptr || other->type() != option->type() || !(*other == *option))
                return false;
        }
        return true;
    };
    return contained(a, b) && contained(b, a);
}

// Equal within a relative tolerance of 1e-12 on the matrices' norms.
bool nearly_equal(const Transform3d& a, const Transform3d& b) {
    const double difference = (a.matrix() - b.matrix()).squaredNorm();
    const double smaller = std::min(a.matrix().squaredNorm(), b.matrix().squaredNorm());
    return difference <= 1e-12 * 1e-12 * smaller;
}

bool same_volume(const ModelVolume& a, const ModelVolume& b) {
    return a.type() == b.type() && a.mesh_ptr() == b.mesh_ptr() &&
           nearly_equal(a.get_matrix(), b.get_matrix()) &&
           same_extruder_key(a.config.config, b.config.config) &&
           a.supported_facets.equals(b.supported_facets) && a.seam_facets.equals(b.seam_facets) &&
           a.mmu_segmentation_facets.equals(b.mmu_segmentation_facets) &&
           a.config.config == b.config.config;
}

} // namespace

bool Print::can_share_slices(const PrintObject& object, const PrintObject& owner) {
    // Exact: a NaN anywhere makes the two differ.
    const auto& m1 = object.trafo().matrix();
    const auto& m2 = owner.trafo().matrix();
    for (int i = 0; i < 16; ++i)
        if (!(m1.data()[i] == m2.data()[i]))
            return false;
    const ModelObject* a = object.model_object();
    const ModelObject* b = owner.model_object();
    if (!a || !b)
        return false;
    if (a->volumes.size() != b->volumes.size())
        return false;
    for (size_t i = 0; i < a->volumes.size(); ++i)
        if (!same_volume(*a->volumes[i], *b->volumes[i]))
            return false;
    return same_object_settings(a->config.config, b->config.config);
}

bool PrintObject::invalidate_all_step_states() {
    return invalidate_all_steps([] {});
}

void PrintObject::copy_layers_from_shared_object() {
    if (!m_shared_object)
        return;
    m_layers.clear();
    m_support_layers.clear();
    m_first_layer_volume_slices.clear();
    m_first_layer_groups.clear();
    LogLine() << "Plyvex::PrintObject::copy_layers_from_shared_object"
              << ": this=" << static_cast<const void*>(this) << ", copied layers from object "
              << static_cast<const void*>(m_shared_object);
    if (m_shared_object == this)
        return;
    m_layers = m_shared_object->m_layers;
    m_support_layers = m_shared_object->m_support_layers;
    m_first_layer_volume_slices = m_shared_object->m_first_layer_volume_slices;
    m_first_layer_groups = m_shared_object->m_first_layer_groups;
}

void PrintObject::copy_layers_overhang_from_shared_object() {
    if (!m_shared_object)
        return;
    const LayerPtrs& shared = m_shared_object->m_layers;
    for (size_t i = 0; i < m_layers.size() && i < shared.size(); ++i) {
        if (m_layers[i] != shared[i])
            m_layers[i]->overhang_polygons = shared[i]->overhang_polygons;
        m_layers[i]->overhang_bbox = shared[i]->overhang_bbox;
    }
    LogLine() << "Plyvex::PrintObject::copy_layers_overhang_from_shared_object"
              << ": this=" << static_cast<const void*>(this)
              << ", copied layer overhang from object "
              << static_cast<const void*>(m_shared_object);
}

void support_step_pass(size_t begin, size_t end, const std::set<const PrintObject*>& owners,
                       const PrintObjectPtrs& objects,
                       const std::function<void(PrintObject&)>& support_step) {
    for (size_t i = begin; i < end; ++i) {
        PrintObject& object = *objects[i];
        if (owners.count(&object)) {
            // In a task group of its own: when another object's step fails, the loop over
            // the objects is cancelled, and the loops nested in this step would return with
            // layers undone, which it would then record as its finished support.
            parallel_for_whole(size_t(0), size_t(1), [&](size_t) { support_step(object); });
        } else if (object.mark_step_started(PrintObjectStep::Support)) {
            object.mark_step_done(PrintObjectStep::Support);
        }
    }
}

} // namespace Plyvex
