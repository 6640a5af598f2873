#pragma once

// The processing state of one model object on one plate: its settings, its
// placed copies, its layer stacks and the step table of its own steps (kept
// under its print's state mutex).

#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/geometry/BoundingBox.hpp"
#include "engine/model/ObjectBase.hpp"
#include "engine/print/PrintInstance.hpp"
#include "engine/print/PrintStateTable.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {

class Layer;
class Print;
class SupportLayer;

// Bottom first; owned by the object.
using LayerPtrs = std::vector<Layer*>;
using SupportLayerPtrs = std::vector<SupportLayer*>;

class PrintObject : public ObjectBase {
public:
    using StepTable = PrintStateTable<PrintObjectStep, print_object_step_count>;

    explicit PrintObject(Print* print) : m_print(print) {}
    PrintObject(const PrintObject&) = delete;
    PrintObject& operator=(const PrintObject&) = delete;
    // Deletes the layers and support layers.
    ~PrintObject() override;

    // The owning print; not owned.
    Print* print() const { return m_print; }

    const PrintObjectConfig& config() const { return m_config; }
    PrintObjectConfig& config() { return m_config; }

    // The placed copies of this object, in order.
    const PrintInstances& instances() const { return m_instances; }
    PrintInstances& instances() { return m_instances; }
    // Each instance's shift relative to the plate, in order.
    Points instance_shifts_relative_to_plate() const;

    const LayerPtrs& layers() const { return m_layers; }
    LayerPtrs& layers() { return m_layers; }
    const SupportLayerPtrs& support_layers() const { return m_support_layers; }
    SupportLayerPtrs& support_layers() { return m_support_layers; }
    // Deletes every layer.
    void delete_layers();
    // Deletes every support layer and forgets what the tree support found
    // on the layers (sharp tails, cantilevers and their heights).
    void delete_support_layers();
    // A new support layer (slice_z -1) appended to the support layers.
    SupportLayer* append_support_layer(size_t id, uint64_t interface_id, double height,
                                       double print_z);

    // Scaled x and y size of the object, and the shift that centres its
    // slices on the origin.
    const Point& size() const { return m_size; }
    void set_size(const Point& size) { m_size = size; }
    const Point& center_offset() const { return m_center_offset; }
    void set_center_offset(const Point& offset) { m_center_offset = offset; }
    // The object's size centred on the origin (halves truncated), defined
    // when it has an extent on both axes: the frame that lines infill up
    // from layer to layer.
    BoundingBox centred_bounding_box() const;

    // Start and finish of an object step under the print's state mutex (see
    // PrintBase). These throw RuntimeError for an object without a print.
    bool mark_step_started(PrintObjectStep step);
    uint64_t mark_step_done(PrintObjectStep step);
    bool is_step_done(PrintObjectStep step) const;
    // Records a warning of the running object step (see PrintStateTable).
    std::pair<int32_t, bool> record_warning(int32_t level, const std::string& message,
                                            int32_t message_id);
    // Read under the print's state mutex.
    const StepTable& step_table() const { return m_state; }

    // The resets below expect the caller to hold the print's state mutex.
    // The step, the object steps and print steps built on its results, and
    // then always the print's wipe tower and export; true when anything was
    // reset.
    bool reset_step(PrintObjectStep step);
    // Exactly the listed steps; the print's cancel callback runs once.
    bool reset_steps(std::span<const PrintObjectStep> steps);
    // Every object step, then the print steps that use them.
    bool reset_all_steps();
    // Every object step and nothing else; `cancel` runs once when any was
    // not fresh.
    bool invalidate_all_steps(const std::function<void()>& cancel);

    // Replaces the round holes of regions that ask for it, running straight
    // through layers (or on the first layer), by polyholes; the same holes
    // of the islands follow. Throws CanceledException, changing nothing, when
    // the print is canceled while holes are sought.
    void convert_holes_to_polyholes();

    // Set when the region slices carry surface kinds.
    bool typed_slices() const { return m_typed_slices; }
    void set_typed_slices(bool typed) { m_typed_slices = typed; }

private:
    Print& owning_print() const;

    Print* m_print;
    PrintObjectConfig m_config;
    PrintInstances m_instances;
    Point m_size;
    Point m_center_offset;
    LayerPtrs m_layers;
    SupportLayerPtrs m_support_layers;
    StepTable m_state;
    bool m_typed_slices = false;
};

using PrintObjectPtrs = std::vector<PrintObject*>;

} // namespace Plyvex
