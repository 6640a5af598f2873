/*
 * Keeps one object's layers, support layers, instances and step states consistent with the print
 * that holds it. The layer lists hold raw pointers: an object either owns its layers and deletes
 * them, or borrows them from a lender, and m_shared_object tells which. An owner empties its
 * borrowers' lists before it deletes. Construction fixes the centre offset first and then adopts
 * the instances, whose stored shifts include it. Resetting a step carries over to the steps it
 * feeds and to steps of the print. The lookups by height rely on lists kept in rising print_z.
 */
#include "engine/print/PrintObject.hpp"

#include "engine/model/ModelObject.hpp"
#include "engine/model/Transformation.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/LogLine.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace Plyvex {

namespace {

// One factory serves the whole program. Being a local static, it is created on first use, so it
// can be set during the start-up of other static objects. Until one is set, tree_support_data()
// throws when it has to build.
PrintObject::TreeSupportDataFactory& tree_support_data_factory() {
    static PrintObject::TreeSupportDataFactory factory;
    return factory;
}

} // namespace

Print& PrintObject::owning_print() const {
    if (!m_print)
        throw RuntimeError("The print object belongs to no print");
    return *m_print;
}

PrintObject::PrintObject(Print* print, ModelObject* model_object, const Transform3d& transform,
                         PrintInstances instances)
    : m_print(print), m_model_object(model_object), m_transform(transform) {
    if (instances.empty() || !model_object || model_object->instances.empty())
        throw InvalidArgument("A print object needs a model object with a placement and at "
                              "least one instance");
    // The size and centre start from the raw box and are then turned to match the first printed
    // instance; the other instances have no influence on them.
    BoundingBox3d box = model_object->raw_bounding_box();
    Vec3d center = box.midpoint();
    const ModelInstance* printed = instances.front().model_instance;
    const double angle = printed
                             ? rotation_difference_about_z(
                                   model_object->instances.front()->transformation.get_rotation(),
                                   printed->transformation.get_rotation())
                             : 0.;
    // Below 1e-4 radians, about 0.006 degrees, the box is left as it is, so equal rotations add no
    // rounding error to the size.
    if (std::abs(angle) > 1e-4) {
        const Transform3d turn(Eigen::AngleAxisd(angle, Vec3d::UnitZ()));
        box = box.transformed(turn.matrix());
        center = turn * center;
    }
    // These are millionths of a model unit in int32_t, so coordinates must stay within about 2147
    // units. A centre at 12.5 becomes 12500000.
    m_center_offset =
        Point(int32_t(std::trunc(center.x() / 1e-6)), int32_t(std::trunc(center.y() / 1e-6)));
    const Vec3d extent = box.extent();
    // The height is the model object's max_z(), not the box's extent in Z, so it does not depend
    // on where the box's bottom lies.
    m_size = Point3{int32_t(std::trunc(extent.x() * 1e6)), int32_t(std::trunc(extent.y() * 1e6)),
                    int32_t(std::trunc(model_object->max_z() * 1e6))};
    // Must come after the centre offset is set, because the offset is added to each shift. The
    // member list is still empty, so the instances always count as changed and the print is told;
    // a null print therefore makes construction throw.
    replace_instances(std::move(instances));
}

// The order matters. Borrowers drop their pointers before the layers are deleted, then this object
// gives back what it borrowed. After that m_shared_object is null, so the two deletions run and
// meet only layers of its own.
PrintObject::~PrintObject() {
    LogLine() << "Plyvex::PrintObject::~PrintObject: this=" << static_cast<const void*>(this)
              << ", m_shared_object " << static_cast<const void*>(m_shared_object);
    m_region_set.reset();
    release_borrowers();
    borrow_layers_from(nullptr);
    delete_layers();
    delete_support_layers();
}

BoundingBox PrintObject::centred_bounding_box() const {
    // Halving drops the odd unit but keeps the box symmetric: a size of 5 gives -2 to 2.
    const Point half(m_size.x / 2, m_size.y / 2);
    return BoundingBox(Point(-half.x, -half.y), half);
}

// Empties both lists of each borrower without deleting, since the layers belong to this object.
// The borrowers stay linked and have no layers until they borrow again.
void PrintObject::take_layers_from_borrowers() {
    for (PrintObject* borrower : m_borrowers) {
        borrower->m_layers.clear();
        borrower->m_support_layers.clear();
    }
}

void PrintObject::release_borrowers() {
    take_layers_from_borrowers();
    // The link is cut only after the lists are emptied. A borrower with a null m_shared_object
    // counts as an owner and would otherwise delete this object's layers.
    for (PrintObject* borrower : m_borrowers)
        borrower->m_shared_object = nullptr;
    m_borrowers.clear();
}

void PrintObject::borrow_layers_from(PrintObject* lender) {
    // Leave the previous lender first: the borrowed pointers are dropped, not deleted. With
    // m_shared_object null, the deletions further down are no longer skipped.
    if (m_shared_object) {
        std::erase(m_shared_object->m_borrowers, this);
        m_layers.clear();
        m_support_layers.clear();
        m_shared_object = nullptr;
    }
    // A null lender, or the object itself, only ends the borrowing; layers that the object owns
    // are kept.
    if (!lender || lender == this)
        return;
    // Layers of our own would be lost behind the borrowed ones.
    delete_layers();
    delete_support_layers();
    m_shared_object = lender;
    // The pointer lists are copied as they are now. Layers the lender adds later do not appear
    // here unless this object borrows again.
    m_layers = lender->m_layers;
    m_support_layers = lender->m_support_layers;
    lender->m_borrowers.push_back(this);
}

void PrintObject::delete_layers() {
    // A borrower must not free its lender's layers, so the call does nothing and even the borrowed
    // list stays filled.
    if (m_shared_object)
        return;
    take_layers_from_borrowers();
    for (Layer* layer : m_layers)
        delete layer;
    m_layers.clear();
    // Its outlines came from the slices just deleted.
    m_tree_support_data.reset();
}

void PrintObject::delete_support_layers() {
    if (m_shared_object)
        return;
    take_layers_from_borrowers();
    for (SupportLayer* layer : m_support_layers)
        delete layer;
    m_support_layers.clear();
    // The object layers outlive their supports here, so the support findings stored on them are
    // cleared too; otherwise they would mix with those of the next run.
    for (Layer* layer : m_layers) {
        layer->sharp_tails.clear();
        layer->cantilevers.clear();
        layer->sharp_tail_heights.clear();
    }
}

Layer* PrintObject::create_layer(int32_t id, double height, double print_z, double slice_z) {
    // The unique_ptr frees the layer if push_back throws. Once the list holds the pointer, the
    // object owns it and the caller gets a plain reference to it. Layers are appended unsorted, so
    // they must be created from the bottom up.
    auto layer = std::make_unique<Layer>(size_t(id), this, height, print_z, slice_z);
    m_layers.push_back(layer.get());
    return layer.release();
}

SupportLayer* PrintObject::add_support_layer(int32_t id, int32_t interface_id, double height,
                                             double print_z) {
    // Unlike the other two ways to add a support layer, this one takes no slicing height and
    // stores -1 as slice_z.
    auto layer = std::make_unique<SupportLayer>(size_t(id), uint64_t(interface_id), this, height,
                                                print_z, -1);
    m_support_layers.push_back(layer.get());
    return layer.release();
}

size_t PrintObject::insert_support_layer(size_t position, int32_t id, int32_t interface_id,
                                         double height, double print_z, double slice_z) {
    // A position equal to the size appends. The caller must choose one that keeps print_z rising,
    // as the binary search for support layers depends on it.
    if (position > m_support_layers.size())
        throw InvalidArgument("PrintObject::insert_support_layer: position past the end");
    auto layer = std::make_unique<SupportLayer>(size_t(id), uint64_t(interface_id), this, height,
                                                print_z, slice_z);
    m_support_layers.insert(m_support_layers.begin() + std::ptrdiff_t(position), layer.get());
    layer.release();
    return position;
}

SupportLayer* PrintObject::add_tree_support_layer(int32_t id, double height, double print_z,
                                                  double slice_z) {
    auto layer = std::make_unique<SupportLayer>(size_t(id), 0, this, height, print_z, slice_z);
    layer->support_type = 1;
    m_support_layers.push_back(layer.get());
    return layer.release();
}

namespace {

template <class LayerT>
LayerT* layer_at_print_z(const std::vector<LayerT*>& layers, double z, double epsilon) {
    // Finds the lowest layer at or above z - epsilon, then checks that it is not beyond z +
    // epsilon. With layers at 0.2, 0.4 and 0.6 and an epsilon of 0.01, z = 0.4 finds the second,
    // while z = 0.5 stops at 0.6 and gives null.
    auto it = std::lower_bound(layers.begin(), layers.end(), z - epsilon,
                               [](const LayerT* l, double v) { return l->print_z < v; });
    return it != layers.end() && (*it)->print_z <= z + epsilon ? *it : nullptr;
}

} // namespace

Layer* PrintObject::find_layer_at_print_z(double z, double epsilon) const {
    return layer_at_print_z(m_layers, z, epsilon);
}

SupportLayer* PrintObject::find_support_layer_at_print_z(double z, double epsilon) const {
    return layer_at_print_z(m_support_layers, z, epsilon);
}

Layer* PrintObject::last_layer_below(double z, double epsilon) const {
    // A layer at z itself still counts as below, because the search starts from z + epsilon. With
    // layers at 0.2, 0.4 and 0.6 and an epsilon of 0.01, z = 0.4 returns the one at 0.4; z = 0.1
    // returns null.
    auto it = std::lower_bound(m_layers.begin(), m_layers.end(), z + epsilon,
                               [](const Layer* l, double v) { return l->print_z < v; });
    return it == m_layers.begin() ? nullptr : *(it - 1);
}

Layer* PrintObject::layer_with_bottom_at(double z, double epsilon) const {
    for (Layer* layer : m_layers) {
        const double bottom = layer->print_z - layer->height;
        // The first bottom above z - epsilon decides, since later layers start higher still. A
        // layer with print_z 0.6 and height 0.2 has its bottom at 0.4. Both limits are exclusive,
        // unlike those of the search by print_z.
        if (bottom > z - epsilon)
            return bottom < z + epsilon ? layer : nullptr;
    }
    return nullptr;
}

void PrintObject::collect_layers_in_range(float lower, float upper, std::vector<LayerPtrs>& groups,
                                          std::vector<BoundingBox>& overhang_boxes) const {
    const double low = lower, high = upper;
    LayerPtrs group;
    BoundingBox box;
    for (Layer* layer : m_layers) {
        if (low > layer->print_z)
            continue;
        // Only the upper limit has a tolerance; the lower one is compared exactly. Stopping here
        // is right because the layers rise.
        if (layer->print_z > high + 1e-4)
            break;
        group.push_back(layer);
        box.include(layer->overhang_bbox);
    }
    // Both lists grow by one entry even when no layer matched, so a group and its box keep the
    // same index.
    groups.push_back(std::move(group));
    overhang_boxes.push_back(box);
}

PrintRegionPtrs PrintObject::region_list() const {
    // The pointers stay owned by the region set and must not be used after it is gone. Without a
    // set the list is empty.
    PrintRegionPtrs out;
    if (m_region_set)
        for (const auto& region : m_region_set->regions)
            out.push_back(region.get());
    return out;
}

int PrintObject::replace_instances(PrintInstances instances) {
    // Callers pass shifts without the centre offset. Passing the stored instances back would add
    // it twice. It is added before the comparison because the stored shifts include it.
    for (PrintInstance& instance : instances)
        instance.shift += m_center_offset;
    const auto same = [](const PrintInstance& a, const PrintInstance& b) {
        return a.model_instance == b.model_instance && a.shift == b.shift;
    };
    // The comparison goes by position, so the same instances in another order count as a change.
    // The result is 0 for no change, 1 for a change that reset no print step and 2 when one was
    // reset.
    if (std::equal(instances.begin(), instances.end(), m_instances.begin(), m_instances.end(),
                   same))
        return 0;
    Print& print = owning_print();
    bool reset = print.invalidate_print_step(PrintStep::SkirtBrim);
    if (!reset && instances.size() != m_instances.size())
        reset = print.invalidate_print_step(PrintStep::WipeTower);
    m_instances = std::move(instances);
    // Incoming instances may point to another object or to none; the plate-relative shift needs
    // this pointer to reach the print.
    for (PrintInstance& instance : m_instances)
        instance.print_object = this;
    return reset ? 2 : 1;
}

std::shared_ptr<TreeSupportData> PrintObject::tree_support_data() {
    const double angle = m_config.tree_support_branch_angle.value * std::numbers::pi / 180.;
    // The furthest a branch may move sideways per layer: 45 degrees at a layer height of 0.2 gives
    // 0.2. From 90 degrees on the tangent is no usable limit, so the move is unbounded.
    const double max_move = angle < std::numbers::pi / 2
                                ? std::tan(angle) * m_config.layer_height.value
                                : std::numeric_limits<double>::max();
    const double xy_distance = m_config.support_object_xy_distance.value;
    // The data is reused until a value it was built from changes. The layer count alone does not
    // reveal replaced layers, which is why delete_layers() drops the data as well.
    if (!m_tree_support_data || m_tree_support_xy_distance != xy_distance ||
        m_tree_support_max_move != max_move || m_tree_support_layer_count != m_layers.size()) {
        const TreeSupportDataFactory& factory = tree_support_data_factory();
        if (!factory)
            throw RuntimeError("Tree support data cannot be built: no tree support is installed");
        // The keys are stored only after the factory returns, so if it throws, the old data and
        // its keys still match. Callers holding the old pointer keep that data alive.
        m_tree_support_data = factory(*this, xy_distance, max_move, double(0.2f));
        m_tree_support_xy_distance = xy_distance;
        m_tree_support_max_move = max_move;
        m_tree_support_layer_count = m_layers.size();
    }
    return m_tree_support_data;
}

void PrintObject::set_tree_support_data_factory(TreeSupportDataFactory factory) {
    tree_support_data_factory() = std::move(factory);
}

namespace {

Flow support_flow(const PrintObject& object, FlowRole role, const ConfigOptionFloatOrPercent& width,
                  int32_t filament, float layer_height, double default_height) {
    if (!object.print())
        throw RuntimeError("The print object belongs to no print");
    const float nozzle =
        float(entry_of_filament(object.print()->config().nozzle_diameter, filament));
    // A height of 0 or less asks for the default: 0 with a default of 0.2 gives 0.2.
    const float height = layer_height > 0 ? layer_height : float(default_height);
    return Flow::new_from_config_width(role, width, nozzle, height);
}

// A support width of 0 means it is not set, and the general line width applies. Base and interface
// share this choice and differ in role and filament.
const ConfigOptionFloatOrPercent& support_width(const PrintObjectConfig& config) {
    return config.support_line_width.value > 0 ? config.support_line_width : config.line_width;
}

} // namespace

Flow PrintObject::make_support_flow(const PrintObject& object, float layer_height) {
    const PrintObjectConfig& config = object.config();
    return support_flow(object, FlowRole::SupportBase, support_width(config),
                        config.support_filament.value, layer_height, config.layer_height.value);
}

Flow PrintObject::make_support_interface_flow(const PrintObject& object, float layer_height) {
    const PrintObjectConfig& config = object.config();
    return support_flow(object, FlowRole::SupportInterface, support_width(config),
                        config.support_interface_filament.value, layer_height,
                        config.layer_height.value);
}

Flow support_flow_for_height(const PrintObject& object, float layer_height) {
    // Checked here as well because the print's configuration is read before support_flow() makes
    // its own check.
    if (!object.print())
        throw RuntimeError("The print object belongs to no print");
    const PrintConfig& print_config = object.print()->config();
    const PrintObjectConfig& config = object.config();
    // The first positive width wins: first layer, then support, then general. With 0, 0.4 and 0.5
    // the result is 0.4. The default height is likewise that of the first layer.
    const ConfigOptionFloatOrPercent* width = print_config.initial_layer_line_width.value > 0
                                                  ? &print_config.initial_layer_line_width
                                                  : &config.support_line_width;
    if (!(width->value > 0))
        width = &config.line_width;
    return support_flow(object, FlowRole::SupportBase, *width, config.support_filament.value,
                        layer_height, print_config.initial_layer_print_height.value);
}

std::vector<float> slice_zs_of_layers(const LayerPtrs& layers) {
    std::vector<float> out;
    out.reserve(layers.size());
    for (const Layer* layer : layers)
        out.push_back(float(layer->slice_z));
    return out;
}

double polygons_total_area(const Polygons& polygons) {
    double area = 0;
    // Areas are signed, so a hole wound against its outline is subtracted: 100 and -20 give 80.
    // Overlapping polygons are counted twice.
    for (const Polygon& polygon : polygons)
        area += polygon.signed_area();
    return area;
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
    // The step table is read under the print's mutex. The answer may be outdated once the lock is
    // released.
    std::scoped_lock lock(owning_print().state_mutex());
    return m_state.is_done(step);
}

std::pair<int32_t, bool> PrintObject::record_warning(int32_t level, const std::string& message,
                                                     int32_t message_id) {
    return m_state.record_warning(level, message, message_id, owning_print().state_mutex());
}

bool PrintObject::reset_step(PrintObjectStep step) {
    using enum PrintObjectStep;
    // The step itself is reset first, then the steps it feeds. The lists below are flat and not
    // followed further, so each must also name indirect dependants: resetting PrepareInfill resets
    // Ironing directly, not by way of Infill.
    Print& print = owning_print();
    bool changed = reset_steps(std::span<const PrintObjectStep>(&step, 1));

    // What each step's results feed, and whether the skirt and brim use them.
    // The curled extrusions, the support paths and the lift overhangs are
    // computed from the slices and the walls, so they go with them too.
    std::span<const PrintObjectStep> dependants;
    bool skirt_brim = false;
    static constexpr std::array after_slice{Walls,
                                            CurledExtrusions,
                                            PrepareInfill,
                                            Infill,
                                            Ironing,
                                            Support,
                                            SimplifyWallPaths,
                                            SimplifySupportPaths,
                                            DetectOverhangsForLift,
                                            SimplifyInfillPaths};
    static constexpr std::array after_walls{CurledExtrusions,  PrepareInfill,      Infill, Ironing,
                                            SimplifyWallPaths, SimplifyInfillPaths};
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
    // Done even when no step had to be reset, so stale slicing parameters are not reused.
    if (step == Slice || step == Support)
        m_slicing_params.valid = false;
    // The wipe tower is invalidated whatever the step. The |= always makes the call, even when
    // changed is already true.
    changed |= print.invalidate_print_step(PrintStep::WipeTower);
    return changed;
}

bool PrintObject::reset_steps(std::span<const PrintObjectStep> steps) {
    if (!m_state.reset(steps))
        return false;
    // Running work is cancelled only when the reset changed something, so repeating a reset does
    // not interrupt it.
    owning_print().copy_cancel_callback()();
    return true;
}

bool PrintObject::invalidate_all_steps(const std::function<void()>& cancel) {
    // The cancel function is passed in, so this works without reaching for the print. Filling the
    // array by index needs the steps to be numbered from 0 without gaps.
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
    // The print's own steps are reset even when none of this object's were, and either one makes
    // the result true.
    changed |= print.reset_all_steps();
    m_slicing_params.valid = false;
    return changed;
}

} // namespace Plyvex
