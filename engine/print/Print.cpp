/*
 * Tears a print down, lists its object ids and resets steps together with the export that depends
 * on them.
 */
#include "engine/print/Print.hpp"

namespace Plyvex {

Print::~Print() {
    clear();
}

void Print::clear() {
    std::scoped_lock lock(m_state_mutex);
    reset_all_steps();
    for (PrintObject* object : m_objects)
        delete object;
    m_objects.clear();
    m_regions.clear();
    m_model.clear_objects();
}

std::vector<uint64_t> Print::object_ids() const {
    std::vector<uint64_t> ids;
    ids.reserve(m_objects.size() + 1);
    for (const PrintObject* object : m_objects)
        ids.push_back(object->id());
    return ids;
}

bool Print::invalidate_print_step(PrintStep step) {
    bool changed = reset_single_step(step);
    // The export is reset by a statement of its own, so it happens whether or not the first reset
    // changed anything.
    if (step != PrintStep::GCodeExport)
        changed |= reset_single_step(PrintStep::GCodeExport);
    return changed;
}

} // namespace Plyvex
