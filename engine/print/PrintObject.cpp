#include "engine/print/PrintObject.hpp"

#include "engine/print/Print.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/utils/Exception.hpp"

#include <array>
#include <memory>

namespace Plyvex {

Print& PrintObject::owning_print() const {
    if (!m_print)
        throw RuntimeError("The print object belongs to no print");
    return *m_print;
}

PrintObject::~PrintObject() {
    delete_layers();
    delete_support_layers();
}

BoundingBox PrintObject::centred_bounding_box() const {
    const Point half(m_size.x / 2, m_size.y / 2);
    return BoundingBox(Point(-half.x, -half.y), half);
}

void PrintObject::delete_layers() {
    for (Layer* layer : m_layers)
        delete layer;
    m_layers.clear();
}

void PrintObject::delete_support_layers() {
    for (SupportLayer* layer : m_support_layers)
        delete layer;
    m_support_layers.clear();
    for (Layer* layer : m_layers) {
        layer->sharp_tails.clear();
        layer->cantilevers.clear();
        layer->sharp_tail_heights.clear();
    }
}

SupportLayer* PrintObject::append_support_layer(size_t id, uint64_t interface_id, double height,
                                                double print_z) {
    auto layer = std::make_unique<SupportLayer>(id, interface_id, this, height, print_z, -1);
    m_support_layers.push_back(layer.get());
    return layer.release();
}

Points PrintObject::instance_shifts_relative_to_plate() const {
    Points out;
    out.reserve(m_instances.size());
    for (const PrintInstance& instance : m_instances)
        out.push_back(instance.shift_relative_to_plate());
    return out;
}

bool PrintObject::mark_step_started(PrintObjectStep step) {
    return owning_print().mark_table_step_started(m_state, step);
}

uint64_t PrintObject::mark_step_done(PrintObjectStep step) {
    return owning_print().mark_table_step_done(m_state, step, this);
}

bool PrintObject::is_step_done(PrintObjectStep step) const {
    std::scoped_lock lock(owning_print().state_mutex());
    return m_state.is_done(step);
}

std::pair<int32_t, bool> PrintObject::record_warning(int32_t level, const std::string& message,
                                                     int32_t message_id) {
    return m_state.record_warning(level, message, message_id, owning_print().state_mutex());
}

bool PrintObject::reset_step(PrintObjectStep step) {
    using enum PrintObjectStep;
    Print& print = owning_print();
    bool changed = m_state.reset(step);
    if (changed)
        print.copy_cancel_callback()();

    // What each step's results feed, and whether the skirt and brim use them.
    std::span<const PrintObjectStep> dependants;
    bool skirt_brim = false;
    static constexpr std::array after_slice{
        Walls, PrepareInfill, Infill, Ironing, Support, SimplifyWallPaths, SimplifyInfillPaths};
    static constexpr std::array after_walls{PrepareInfill, Infill, Ironing, SimplifyWallPaths,
                                            SimplifyInfillPaths};
    static constexpr std::array after_prepare{Infill, Ironing, SimplifyWallPaths,
                                              SimplifyInfillPaths};
    static constexpr std::array after_infill{Ironing, SimplifyInfillPaths};
    static constexpr std::array after_support{SimplifySupportPaths};
    switch (step) {
    case Slice:
        dependants = after_slice, skirt_brim = true;
        break;
    case Walls:
        dependants = after_walls, skirt_brim = true;
        break;
    case PrepareInfill:
        dependants = after_prepare;
        break;
    case Infill:
        dependants = after_infill, skirt_brim = true;
        break;
    case Support:
        dependants = after_support, skirt_brim = true;
        break;
    default:
        break;
    }
    if (!dependants.empty())
        changed |= reset_steps(dependants);
    if (skirt_brim)
        changed |= print.invalidate_print_step(PrintStep::SkirtBrim);
    if (step == Slice || step == Support)
        m_typed_slices = false;
    changed |= print.invalidate_print_step(PrintStep::WipeTower);
    return changed;
}

bool PrintObject::reset_steps(std::span<const PrintObjectStep> steps) {
    if (!m_state.reset(steps))
        return false;
    owning_print().copy_cancel_callback()();
    return true;
}

bool PrintObject::invalidate_all_steps(const std::function<void()>& cancel) {
    std::array<PrintObjectStep, print_object_step_count> all;
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = PrintObjectStep(i);
    if (!m_state.reset(all))
        return false;
    cancel();
    return true;
}

bool PrintObject::reset_all_steps() {
    Print& print = owning_print();
    bool changed = invalidate_all_steps(print.copy_cancel_callback());
    changed |= print.invalidate_print_step(PrintStep::WipeTower);
    changed |= print.invalidate_print_step(PrintStep::SkirtBrim);
    return changed;
}

} // namespace Plyvex
