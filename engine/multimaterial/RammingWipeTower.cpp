/*
 * Plans a purge tower from the print's tool changes and writes it as G-code blocks. Once settings
 * and filaments are in, plan_purge collects the changes by rising z and turns volumes into strip
 * depths. generate_blocks settles these depths, partly by writing the tower in measuring mode,
 * resets what that disturbed and writes the final blocks. Both passes share the plan cursor,
 * active tool, direction and depth used, which begin_layer prepares for a layer. A tool change
 * runs unload, switch, load and purge in that order, each starting where the writer was left.
 */
#include "engine/multimaterial/RammingWipeTower.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/fill/Fill.hpp"
#include "engine/fill/InfillParams.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/multimaterial/ToolChangeBlocks.hpp"
#include "engine/multimaterial/TowerDepths.hpp"
#include "engine/slicing/Surface.hpp"
#include "engine/utils/NumberText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace Plyvex {

namespace {

// 1 - pi/4 in single precision, less one unit in the last place.
constexpr float ramming_round_edge = 0.21460181f;
// No loop of the tower draws more lines than this: a degenerate tower (too
// narrow, no spacing) would otherwise never fill its box.
constexpr int ramming_max_lines = 100000;

// Cross-section of a flat line with round sides: the rectangle less what its corners lose. Width
// 0.5 and height 0.2 give (0.5 - 0.0429) * 0.2 = 0.0914 mm². Dividing a volume by it gives the
// length of line.
float ramming_line_area(float width, float height) {
    return (width - height * ramming_round_edge) * height;
}

// The shortest fixed text that reads back as the same float.
std::string ramming_exact_number(float value) {
    char buffer[64];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, r.ptr);
}

// From mm to integer units of 1e-6 mm, truncated towards zero. The 32-bit coordinates reach about
// 2147 mm either side of the origin.
Point ramming_scaled(const Vec2f& p) {
    return Point(int32_t(double(p.x()) / 1e-6), int32_t(double(p.y()) / 1e-6));
}

Vec2f ramming_unscaled(const Point& p) {
    return Vec2f(float(double(p.x) * 1e-6), float(double(p.y) * 1e-6));
}

// The first point wins a tie. An empty list also gives 0, so check the size before using the
// result as an index.
size_t ramming_nearest(const Points& points, const Vec2f& to) {
    size_t best = 0;
    double best_d = std::numeric_limits<double>::max();
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec2f p = ramming_unscaled(points[i]);
        const double d = double(p.x() - to.x()) * double(p.x() - to.x()) +
                         double(p.y() - to.y()) * double(p.y() - to.y());
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

} // namespace

RammingWipeTower::RammingWipeTower(const PrintConfig& config, const PrintRegionConfig& region,
                                   size_t plate_index, size_t initial_tool)
    : active_tool_(initial_tool) {
    semm_ = config.single_extruder_multi_material.value;
    ramming_enabled_ = config.enable_filament_ramming.value;
    position_ = {float(config.wipe_tower_x.get_at(plate_index)),
                 float(config.wipe_tower_y.get_at(plate_index))};
    width_ = float(config.prime_tower_width.value);
    cone_angle_ = float(config.wipe_tower_cone_angle.value);
    brim_width_ = float(config.prime_tower_brim_width.value);
    travel_speed_ = float(config.travel_speed.value);
    infill_speed_ = float(region.sparse_infill_speed.value);
    // A speed of 0 would end up as a feedrate of 0, so infill and walls fall back to 80 mm/s and
    // the first layer to 30.
    if (infill_speed_ == 0.f)
        infill_speed_ = 80.f;
    perimeter_speed_ = float(region.inner_wall_speed.value);
    if (perimeter_speed_ == 0.f)
        perimeter_speed_ = 80.f;
    first_layer_speed_ = float(config.initial_layer_speed.value);
    if (first_layer_speed_ == 0.f)
        first_layer_speed_ = 30.f;
    // Without a single shared extruder these keep their defaults, and write_unload and write_load
    // pass over the moves that use them.
    if (semm_) {
        cooling_tube_retraction_ = float(config.cooling_tube_retraction.value);
        cooling_tube_length_ = float(config.cooling_tube_length.value);
        parking_pos_retraction_ = float(config.parking_pos_retraction.value);
        extra_loading_move_ = float(config.extra_loading_move.value);
        high_current_ = config.high_current_on_filament_swap.value;
    }
    grid_gap_ = float(config.wipe_tower_bridging.value);
    skip_sparse_layers_ = config.wipe_tower_no_sparse_layers.value;
    flavour_ = uint8_t(config.gcode_flavor.value);
    spacing_factor_ = float(config.wipe_tower_extra_spacing.value) / 100.f;
}

// filaments_ and ramming_ grow together and share the index i. Added in order from 0, the
// emplace_back is enough; a larger i fills the gap with default entries. The references below are
// taken after the growth, since a resize can move the elements.
void RammingWipeTower::add_filament(size_t i, const PrintConfig& config) {
    filaments_.emplace_back();
    ramming_.emplace_back();
    if (i >= filaments_.size()) {
        filaments_.resize(i + 1);
        ramming_.resize(i + 1);
    }
    TowerFilamentParams& f = filaments_[i];
    RammingFilamentParams& r = ramming_[i];
    f.material = config.filament_type.get_at(i);
    f.soluble = config.filament_soluble.get_at(i);
    r.temperature = config.nozzle_temperature.get_at(i);
    r.first_layer_temperature = config.nozzle_temperature_initial_layer.get_at(i);
    if (semm_) {
        r.load_speed = float(config.filament_loading_speed.get_at(i));
        r.load_speed_start = float(config.filament_loading_speed_start.get_at(i));
        r.unload_speed = float(config.filament_unloading_speed.get_at(i));
        r.unload_speed_start = float(config.filament_unloading_speed_start.get_at(i));
        r.park_delay = float(config.filament_toolchange_delay.get_at(i));
        r.cooling_moves = config.filament_cooling_moves.get_at(i);
        r.cooling_speed_first = float(config.filament_cooling_initial_speed.get_at(i));
        r.cooling_speed_last = float(config.filament_cooling_final_speed.get_at(i));
    }
    const double diameter = config.filament_diameter.get_at(i);
    // A diameter of 1.75 mm gives 2.405 mm². This must stand before the max_feed_e step, which for
    // filament 0 reads the value just stored. A limit of 12 mm³/s then becomes 4.99 mm/s of
    // filament, and a limit of 0 leaves max_feed_e alone.
    f.cross_section = float(diameter * diameter * 0.7853981633974483);
    r.nozzle_diameter = float(config.nozzle_diameter.get_at(i));
    const float max_volumetric = float(config.filament_max_volumetric_speed.get_at(i));
    if (max_volumetric != 0.f)
        f.max_feed_e = max_volumetric / filaments_.front().cross_section;
    // The filament added last decides the line width of the whole tower: a 0.4 mm nozzle gives 0.5
    // mm. Planning and writing both use it, so add the filaments before the first plan_purge call.
    line_width_ = r.nozzle_diameter * 1.25f;
    if (semm_) {
        const std::string& text = config.filament_ramming_parameters.get_at(i);
        // Numbers split by white space: width percent, step percent, then flows in mm³/s. "120 100
        // 6.6 6.8" gives the factors 1.2 and 1.0 and two flows. Reading stops at the first piece
        // that is no number, and values not reached keep their defaults.
        std::string_view rest = text;
        std::vector<float> numbers;
        while (true) {
            const size_t start = rest.find_first_not_of(" \t\r\n");
            if (start == std::string_view::npos)
                break;
            rest.remove_prefix(start);
            size_t used = 0;
            const double value = parse_double_decimal_point(rest, &used);
            if (used == 0)
                break;
            numbers.push_back(float(value));
            rest.remove_prefix(used);
        }
        if (!numbers.empty())
            r.ramming_width_factor = numbers[0] / 100.f;
        if (numbers.size() > 1)
            r.ramming_step_factor = numbers[1] / 100.f;
        if (numbers.size() > 2)
            r.ramming_flows.assign(numbers.begin() + 2, numbers.end());
    } else {
        r.multitool_ramming = config.filament_multitool_ramming.get_at(i);
        r.ramming_width_factor = 2.f;
        r.ramming_step_factor = 1.f;
        const float flow = float(config.filament_multitool_ramming_flow.get_at(i));
        // Here ramming is one step of constant flow that lasts volume over flow: 10 mm³ at 5 mm³/s
        // take 2 s. A flow of 0 gets a time of 0 instead of a division by zero, and write_unload
        // then rams nothing.
        r.ramming_flows = {flow};
        r.ramming_step_time =
            flow != 0.f ? float(config.filament_multitool_ramming_volume.get_at(i)) / flow : 0.f;
    }
    if (used_length_.size() < i + 1)
        used_length_.resize(i + 1, 0.f);
}

// Turns one tool change into the depth of its strip. Calls must come with z rising: a z no more
// than epsilon above the last layer joins that layer and its height is ignored. With `from` equal
// to `to` the call makes sure the layer exists and adds no change.
void RammingWipeTower::plan_purge(float z, float h, size_t from, size_t to, float volume) {
    if (plan_.empty() || z > plan_.back().z + epsilon)
        plan_.push_back(RammingTowerLayer{z, h, 0.f, 1.f, {}});
    if (first_tower_layer_ == no_tool) {
        if (skip_sparse_layers_ && from == to && plan_.size() >= 2)
            return;
        first_tower_layer_ = plan_.size() - 1;
    }
    if (from == to)
        return;
    const float w = line_width_;
    // A row can use the width less 1.5 line widths at either side, the same limits as in
    // write_unload: 60 mm with 0.5 mm lines leave 58.5 mm.
    const float line = width_ - 3.f * w;
    const RammingFilamentParams& old = tool_valid(from) ? ramming_[from] : RammingFilamentParams{};
    const float rw = w * old.ramming_width_factor;
    float flows = 0;
    for (const float flow : old.ramming_flows)
        flows += flow;
    const float ramming_length = flows * 0.25f / ramming_line_area(rw, h);
    // A tower too narrow for a line across gets no ramming or purge lines.
    const float lines = line > epsilon ? std::max(ramming_length, 0.f) / line : 0.f;
    // Full ramming rows; the depth counts one more for the part that follows. 87.75 mm on 58.5 mm
    // rows are 1.5 rows, so n is 1 and two rows are reserved. The second is half empty, and
    // first_line_rest keeps its free 29.25 mm, which purging fills first.
    const float n = std::trunc(std::min(lines, float(ramming_max_lines)));
    const float ramming_depth = rw * old.ramming_step_factor * (n + 1.f);
    const float first_line_rest = line > epsilon ? line - (lines - n) * line : 0.f;
    const float purge_length = std::max(volume / ramming_line_area(w, h), 0.f) - first_line_rest;
    // 70 mm³ at 0.0914 mm² are 765.7 mm of line. Less the 29.25 mm rest, 736.5 mm make 12 full
    // rows and a part, so 13 rows or 6.5 mm of depth with 0.5 mm lines, to which the ramming depth
    // is added.
    const float purge_lines =
        line > epsilon
            ? std::min(std::trunc(std::max(purge_length, 0.f) / line), float(ramming_max_lines))
            : 0.f;
    const float depth_needed = ((purge_lines + 1.f) * w + ramming_depth) * spacing_factor_;
    plan_.back().changes.push_back(
        RammingToolChange{from, to, depth_needed, ramming_depth, first_line_rest, volume});
}

// Derives the tower's depth and each layer's from what the changes need. It has to run again
// whenever depth_needed changes. It also puts stacked_height_ back to 0, which a measuring pass
// has raised.
void RammingWipeTower::compute_depths() {
    std::vector<float> required(plan_.size()), depths;
    for (size_t i = 0; i < plan_.size(); ++i)
        required[i] = plan_[i].changes_depth();
    stacked_height_ = 0;
    height_ = plan_.empty() ? 0.f : plan_.back().z;
    depth_ = settle_tower_depths(required, line_width_, 0.f, depths);
    for (size_t i = 0; i < plan_.size(); ++i)
        plan_[i].depth = depths[i];
}

void RammingWipeTower::begin_layer(float z, float h) {
    z_ = z;
    depth_used_ = 0;
    layer_done_ = false;
    layer_height_ = h;
    // The cursor moves forward and stops at the last layer, so heights must come in rising order.
    // A caller that starts over sets cursor_ itself first.
    while (!plan_.empty()) {
        if (!(plan_[cursor_].z < z - epsilon))
            break;
        if (cursor_ + 1 >= plan_.size())
            break;
        ++cursor_;
    }
    // The first tower layer runs with direction 1 and then the two directions alternate. A -1
    // layer puts its changes at the far end of its depth, which goes with the half turn
    // generate_blocks gives each layer. The first layer also restarts both counters, so the final
    // pass does not go on from the measured ones.
    const bool first = cursor_ == first_tower_layer_;
    if (!first && direction_ == 1) {
        direction_ = -1;
        ++layer_count_;
    } else {
        direction_ = 1;
        if (first) {
            layer_count_ = 0;
            change_count_ = 0;
        } else {
            ++layer_count_;
        }
    }
    // Filament per mm of line: a 0.5 by 0.2 mm line has 0.0914 mm², which over 2.405 mm² of
    // filament is 0.038. It needs at least one filament in the list.
    if (h >= 0.f) {
        const float p = h * ramming_round_edge;
        const float q = line_width_ - p;
        const float r = q * h;
        layer_flow_ = r / filaments_.front().cross_section;
    }
}

std::vector<std::pair<float, float>> RammingWipeTower::depth_profile() const {
    std::vector<std::pair<float, float>> out{{0.f, depth_}};
    for (const RammingTowerLayer& layer : plan_)
        if (out.back().second - epsilon > layer.depth)
            out.emplace_back(layer.z, layer.depth);
    if (height_ - epsilon > out.back().first)
        out.emplace_back(height_, 0.f);
    return out;
}

// With sparse layers skipped, first-layer treatment lasts until more than one change is written.
// make_tool_change raises the count after purging, so a fill printed right after the first change
// is still included.
bool RammingWipeTower::first_like() const {
    return first_layer() || (change_count_ <= 1 && skip_sparse_layers_);
}

// write_filament_switch calls this before it replaces active_tool_, so the unload is charged to
// the old tool and the rest of the block to the new one. Without a valid active tool the length is
// dropped.
void RammingWipeTower::book_used(TowerGCodeWriter& writer) {
    const float used = writer.take_used_length();
    if (active_tool_ < used_length_.size())
        used_length_[active_tool_] += used;
}

// The caller passes from_tool because the switch has already replaced active_tool_ by now. A
// missing tool becomes -1 in the block.
ToolChangeBlock RammingWipeTower::close_block(TowerGCodeWriter& writer, size_t from_tool,
                                              bool finishes_layer) const {
    ToolChangeBlock block;
    block.print_z = z_;
    block.layer_height = layer_height_;
    writer.move_into(block);
    block.priming = false;
    block.initial_tool = from_tool == no_tool ? -1 : int32_t(from_tool);
    block.new_tool = active_tool_ == no_tool ? -1 : int32_t(active_tool_);
    block.finishes_layer = finishes_layer;
    block.purge_volume = 0;
    return block;
}

// Writes one complete change to `tool`. The strip's depth and purge volume come from the first
// change with that target in the layer under the cursor. With no_tool it unloads the active
// filament, takes no depth and leaves active_tool_ as it is.
ToolChangeBlock RammingWipeTower::make_tool_change(size_t tool) {
    const float w = line_width_;
    const bool real_tool = tool != no_tool;
    float area = 0, purge_amount = 0;
    if (real_tool && cursor_valid())
        for (const RammingToolChange& change : plan_[cursor_].changes)
            if (change.to_tool == tool) {
                area = plan_[cursor_].spacing_factor * change.depth_needed;
                purge_amount = change.purge_amount;
                break;
            }
    // The box runs from the layer's first row to the end of this strip: with 8 mm used and a strip
    // of 7.5 mm its top is at 15.5. write_unload adds depth_used_ to find the strip's own start,
    // and write_purge_lines stops at the top.
    const TowerBox box(Vec2f(w / 2.f, w / 2.f), width_ - w,
                       real_tool ? area + depth_used_ - w / 2.f : depth_ - w);
    RammingTowerWriter writer(layer_height_, w, flavour_, filaments_);
    writer.set_discard_text(measuring_);
    writer.set_flow(layer_flow_).set_tool(uint32_t(active_tool_));
    writer.z = z_;
    const size_t from_tool = active_tool_;
    float offset = depth_offset_;
    // On a -1 layer the changes move behind the fill. With a layer depth of 20 and 8 mm of changes
    // the offset grows by 12, the part make_layer_fill covers in front of them.
    if (real_tool && direction_ == -1 && cursor_valid())
        offset += plan_[cursor_].depth - plan_[cursor_].changes_depth();
    writer.set_depth_offset(offset);
    writer.append(";--------------------\n; CP TOOLCHANGE START\n")
        .comment_value(" toolchange #", change_count_ + 1);
    if (real_tool) {
        const auto material = [this](size_t t) {
            return tool_valid(t) ? filaments_[t].material : std::string("(NONE)");
        };
        writer.append("; material : " + material(active_tool_) + " -> " + material(tool) + "\n")
            .append(";--------------------\n");
    }
    if (flavour_ == gcfMarlinLegacy || flavour_ == gcfMarlinFirmware)
        writer.append("M220 B\n");
    writer.speed_factor(100);
    writer.set_start(box.lower_left + Vec2f(0.f, depth_used_), width_, depth_, turn_angle_);
    if (high_current_)
        writer.set_motor_current(750);
    if (real_tool) {
        const RammingFilamentParams& next =
            tool_valid(tool) ? ramming_[tool] : RammingFilamentParams{};
        // The unload gets the next filament's temperature, so the nozzle can move towards it while
        // the old filament is being cooled and parked.
        const int temperature = first_layer() ? next.first_layer_temperature : next.temperature;
        write_unload(writer, box, temperature);
        write_filament_switch(writer, tool);
        write_load(writer, box);
        // The unload ended one line width too far on purpose for this step: going back by w puts
        // the first purge line on the last ramming row, whose free rest plan_purge counted as
        // purge length.
        writer.travel(writer.x(), writer.y() - w);
        write_purge_lines(writer, box, purge_amount);
        ++change_count_;
    } else {
        write_unload(writer, box,
                     tool_valid(active_tool_) ? ramming_[active_tool_].temperature : 0);
    }
    // The next change of the layer starts behind this strip. Adding the area earlier would shift
    // this change's own rows, which are placed by depth_used_.
    depth_used_ += area;
    if (high_current_)
        writer.set_motor_current(550);
    writer.restore_speed_factor();
    writer.set_feedrate(travel_speed_ * 60.f).dwell_zero();
    writer.reset_extruder();
    writer.append("; CP TOOLCHANGE END\n;------------------\n\n\n");
    book_used(writer);
    return close_block(writer, from_tool, false);
}

// Rams the old filament into the tower, pulls it back, cools it and parks it. Ramming also runs in
// a multi-tool setup whose filament asks for it; the later filament moves belong to the single
// extruder. A temperature of 0 sets none.
void RammingWipeTower::write_unload(RammingTowerWriter& writer, const TowerBox& box,
                                    int temperature) {
    const float w = line_width_;
    const RammingFilamentParams old =
        tool_valid(active_tool_) ? ramming_[active_tool_] : RammingFilamentParams{};
    const float rw = w * old.ramming_width_factor;
    // Distance between ramming rows: a 0.5 mm line with a width factor of 1.2, and 1 for the other
    // two factors, gives 0.6 mm. The first row lies half a step into the strip.
    const float y_step = rw * old.ramming_step_factor * spacing_factor_;
    const float xl = box.lower_left.x() + w;
    const float xr = box.lower_right.x() - w;
    const float y = box.lower_left.y() + depth_used_ + y_step / 2.f;
    writer.append("; CP TOOLCHANGE UNLOAD\n").width_comment(rw);
    rightward_ = true;
    float remaining = xr - xl;
    const bool ramming = ramming_enabled_ && (semm_ || old.multitool_ramming);
    if (!ramming) {
        writer.set_position(Vec2f(xl, y));
    } else {
        writer.travel(xl, y);
        writer.disable_pressure_advance();
        // Finds out whether the ramming would lie on the open grid of the layer below. The lowest
        // layer has nothing below it, and a dense first layer has no grid.
        if (cursor_valid() && cursor_ != 0 && !(cursor_ == 1 && dense_first_layer_)) {
            const RammingTowerLayer& prev = plan_[cursor_ - 1];
            const RammingTowerLayer& cur = plan_[cursor_];
            const float prev_used = prev.changes_depth();
            const float cur_used = cur.changes_depth();
            // Where the layer below passes from changes to grid, measured from the start of this
            // layer's changes. Because of the half turn between layers, the grid lies before this
            // edge for direction -1 and behind it for 1.
            const float edge = direction_ == -1 ? (prev.depth - prev_used) - (cur.depth - cur_used)
                                                : prev_used + w;
            float before = 0;
            for (const RammingToolChange& change : cur.changes) {
                if (change.from_tool == active_tool_) {
                    const float end =
                        before + change.ramming_depth - (rw * old.ramming_step_factor - w) / 2.f;
                    // With 8 mm of changes below and 0.5 mm lines the edge for direction 1 is 8.5,
                    // so ramming that ends beyond 8.75 reaches the grid. A plain line is then laid
                    // first along the length the ramming would have left free, and `remaining`
                    // shrinks by as much.
                    if ((direction_ == -1 && edge - w / 2.f > end) ||
                        (direction_ == 1 && end > edge + w / 2.f)) {
                        writer.extrude(xl + change.first_line_rest - w, writer.y());
                        remaining -= change.first_line_rest - w;
                    }
                    break;
                }
                before += change.depth_needed;
            }
        }
        float sum = 0;
        size_t i = 0;
        // The ramming lines need room across the box.
        for (int guard = 0;
             i < old.ramming_flows.size() && xr - xl > epsilon && guard < ramming_max_lines;
             ++guard) {
            const float step_time = semm_ ? 0.25f : old.ramming_step_time;
            const float volume = step_time * old.ramming_flows[i];
            const float length = std::max(volume / ramming_line_area(rw, layer_height_), 0.f);
            // A step without flow rams nothing: nothing to write, no division by its length.
            if (length <= 0.f) {
                ++i;
                sum = 0;
                continue;
            }
            writer.append("; Ramming\n");
            const float e_total = volume / filaments_.front().cross_section;
            // `sum` is what has been laid of flow i, so a step that meets the end of a row goes on
            // in the next. 10 mm³/s for 0.25 s are 2.5 mm³ or 27.35 mm of a 0.5 by 0.2 mm line;
            // with 10 mm left in the row, this round lays 10 mm with 37 percent of the filament.
            const float dist = length - sum > remaining ? remaining : length - sum;
            const float fraction = dist / length;
            // Equal for all parts of a step, as time and distance shrink alike: 27.35 mm in 0.25 s
            // are 6563 mm/min. The move without length carries the feedrate, and the extruding
            // move passes 0 for it.
            const float f = dist / (step_time * fraction / 60.f);
            writer.move(writer.x(), writer.y(), 0.f, f, true, false);
            writer.move(writer.x() + (rightward_ ? dist : -dist), writer.y(), e_total * fraction,
                        0.f, true, false);
            remaining -= dist;
            if (remaining < epsilon) {
                writer.move(writer.x(), writer.y() + y_step, 0.f, 7200.f, false, true);
                rightward_ = !rightward_;
                remaining = xr - xl;
            }
            sum += dist;
            if (sum > length - epsilon) {
                ++i;
                sum = 0;
            }
        }
    }
    const Vec2f old_pos = writer.position();
    writer.width_comment(w);
    if (semm_ && !(cooling_tube_retraction_ == 0.f && cooling_tube_length_ == 0.f)) {
        writer.append("; Retract(unload)\n");
        // The first 15 mm are taken off the total, so the four pulls add up to the tube retraction
        // plus half the tube's length, which puts the tip in the middle of the tube. 91.5 and 5 mm
        // give pulls of 15, 55.3, 15.8 and 7.9 mm, 94 in all.
        const float total = cooling_tube_length_ / 2.f + cooling_tube_retraction_ - 15.f;
        writer.set_suppress_preview(true);
        writer.feed_e(-15.f, old.unload_speed_start * 60.f);
        writer.feed_e(-0.7f * total, old.unload_speed * 60.f);
        writer.feed_e(-0.2f * total, old.unload_speed * 0.5f * 60.f);
        writer.feed_e(-0.1f * total, old.unload_speed * 0.3f * 60.f);
        writer.set_suppress_preview(false);
    }
    // last_temperature_ avoids sending the same value again, except on the first layer, which
    // sends it regardless. M104 does not wait, so the cooling moves run on meanwhile.
    if (semm_ && temperature != 0 && (temperature != last_temperature_ || first_layer())) {
        writer.set_temperature(temperature);
        last_temperature_ = temperature;
    }
    if (semm_ && old.cooling_moves > 0 && cooling_tube_length_ != 0.f) {
        writer.append("; Cooling\n");
        // The strokes rise evenly in speed. Two cooling moves from 2.2 to 3.4 mm/s have a step of
        // 0.4 and run at 2.2, 2.6, 3.0 and 3.4. In and out strokes are equally long, so the
        // filament ends where it began.
        const float step =
            (old.cooling_speed_last - old.cooling_speed_first) / float(2 * old.cooling_moves - 1);
        writer.set_suppress_preview(true);
        writer.move(writer.x(), writer.y() + y_step, 0.f, 0.f, false, true);
        const float back_x = writer.x();
        const float turn_x = xr - back_x > back_x - xl ? xr : xl;
        for (int k = 0; k < old.cooling_moves; ++k) {
            const float speed = old.cooling_speed_first + float(2 * k) * step;
            writer.load_move_x(turn_x, cooling_tube_length_, speed, 50.f);
            writer.load_move_x(back_x, -cooling_tube_length_, speed + step, 50.f);
        }
    }
    if (semm_) {
        writer.append("; Cooling park\n");
        writer.dwell(old.park_delay);
        // Goes from the cooling position to the parking one. Parking at 92 after the 94 mm above
        // makes d = -2, a push of 2 mm. The net retraction is then parking_pos_retraction_, the
        // length write_load starts from.
        const float d =
            parking_pos_retraction_ - cooling_tube_length_ / 2.f - cooling_tube_retraction_;
        if (d != 0.f)
            writer.feed_e(-d, 2000.f);
    }
    // One line width past a purge row whose far edge is flush with the last ramming row: for 0.6
    // mm ramming lines and 0.5 mm purge lines, 0.05 + 0.5 mm on. Without ramming the head has not
    // moved here, so the position is just set.
    const float end_y = (rw * old.ramming_step_factor - w) / 2.f + old_pos.y() + w;
    if (ramming)
        writer.move(old_pos.x(), end_y, 0.f, 2400.f, false, true);
    else
        writer.set_position(Vec2f(old_pos.x(), end_y));
    writer.set_suppress_preview(false);
    writer.dwell_zero();
}

// Order matters: the length used so far is booked while active_tool_ is still the old tool, and
// both the writer and active_tool_ must name the new one before write_load runs, which takes its
// speeds from it.
void RammingWipeTower::write_filament_switch(RammingTowerWriter& writer, size_t tool) {
    book_used(writer);
    writer.append("[change_filament_gcode]\n");
    const Vec2f p = writer.transformed(writer.position());
    writer.set_feedrate(travel_speed_ * 60.f);
    // Brings the head back to the tower after the change commands, at the transformed position and
    // with digits that read back exactly.
    writer.append("G1 X" + ramming_exact_number(p.x()) + " Y" + ramming_exact_number(p.y()) +
                  "_GCODE_WIPE_TOWER_NEVER_SKIP_TAG\n");
    writer.append("[deretraction_from_wipe_tower_generator]");
    writer.set_tool(uint32_t(tool));
    writer.dwell_zero();
    active_tool_ = tool;
}

void RammingWipeTower::write_load(RammingTowerWriter& writer, const TowerBox& box) {
    if (!semm_ || (parking_pos_retraction_ == 0.f && extra_loading_move_ == 0.f))
        return;
    const float w = line_width_;
    const RammingFilamentParams next =
        tool_valid(active_tool_) ? ramming_[active_tool_] : RammingFilamentParams{};
    const float xl = box.lower_left.x() + 0.75f * w;
    const float xr = box.lower_right.x() - 0.75f * w;
    const float back_x = writer.x();
    const float turn_x = xr - back_x > back_x - xl ? xr : xl;
    // Split into 20, 70 and 10 percent: 90 mm make 18 at the start speed, 63 at the load speed and
    // 9 at a tenth of it. The travel afterwards ends at back_x exactly, since load_move_x may stop
    // short.
    const float d = parking_pos_retraction_ + extra_loading_move_;
    writer.append("; CP TOOLCHANGE LOAD\n");
    writer.set_suppress_preview(true);
    writer.feed_e(0.2f * d, next.load_speed_start * 60.f);
    writer.load_move_x(turn_x, 0.7f * d, next.load_speed, 50.f);
    writer.load_move_x(back_x, 0.1f * d, next.load_speed * 0.1f, 50.f);
    writer.travel(back_x, writer.y());
    writer.set_suppress_preview(false);
    if (high_current_)
        writer.set_motor_current(550);
}

// Lays the purge volume in rows that run to and fro until the volume is used or the strip is full.
// It goes on in the direction rightward_ was left in by the ramming.
void RammingWipeTower::write_purge_lines(RammingTowerWriter& writer, const TowerBox& box,
                                         float purge_amount) {
    const float w = line_width_;
    const bool first = first_layer();
    writer.set_flow(first ? layer_flow_ * 1.18f : layer_flow_);
    writer.append("; CP TOOLCHANGE WIPE\n");
    // On the first layer the rows lie without extra spacing, so the length grows by the factor
    // instead and still fills the strip: at 1.2, 100 mm become 120 mm on rows 0.5 instead of 0.6
    // mm apart.
    float to_wipe = std::max(purge_amount / ramming_line_area(w, layer_height_), 0.f) *
                    (first ? spacing_factor_ : 1.f);
    const float dy = first ? w : w * spacing_factor_;
    const float f = first || (change_count_ <= 1 && skip_sparse_layers_)
                        ? first_layer_speed_ * 60.f
                        : std::min(infill_speed_ * 60.f, 5400.f);
    float v = 0.33f * f;
    const float room =
        rightward_ ? box.lower_right.x() - writer.x() : writer.x() - box.lower_left.x();
    // Less than 2.5 line widths are left in this row, so the purge starts on the next one and runs
    // back.
    if (room < 2.5f * w) {
        writer.travel(rightward_ ? box.lower_right.x() - w : box.lower_left.x() + w,
                      writer.y() + dy);
        rightward_ = !rightward_;
    }
    for (int i = 0; i < ramming_max_lines; ++i) {
        if (i > 0) {
            // Each limit lies just above the value set one row before and so picks the next stage.
            // For f = 4800 the rows run at 1584, 1800, 2198, 4200, 4250 and on in steps of 50 up
            // to f.
            if (v < 0.34f * f)
                v = 0.375f * f;
            else if (v < 0.377f * f)
                v = 0.458f * f;
            else if (v < 0.46f * f)
                v = 0.875f * f;
            else
                v = std::min(v + 50.f, f);
        }
        // Row ends repeat every four rows. Starting to the right with 0.5 mm lines and the edge at
        // 59.75, row 0 runs to the edge and climbs slantwise to 59.0, and row 1 does the like at
        // the left. Rows 2 and 3 stop 1.5 line widths short and climb straight.
        const int m = i % 4;
        const float target = rightward_
                                 ? (m == 0 ? box.lower_right.x() : box.lower_right.x() - 1.5f * w)
                                 : (m == 1 ? box.lower_left.x() : box.lower_left.x() + 1.5f * w);
        const float before = writer.x();
        writer.extrude(target, writer.y(), v);
        // No further row fits below the box's top, so purging ends even if some volume is left;
        // another row would leave this strip.
        if (writer.y() + 0.0001f > box.upper_left.y() - w / 2.f)
            break;
        to_wipe -= std::fabs(before - writer.x());
        if (to_wipe < epsilon) {
            writer.travel(rightward_ ? box.lower_left.x() + 1.5f * w
                                     : box.lower_right.x() - 1.5f * w,
                          writer.y(), 7200.f);
            break;
        }
        const float k = m == 0 ? -1.f : m == 1 ? 1.f : 0.f;
        writer.extrude(writer.x() + k * 1.5f * w, writer.y() + dy);
        rightward_ = !rightward_;
    }
    // The wipe path goes one row back and then out to the side opposite to the last row's
    // direction.
    writer.add_wipe_point(writer.position());
    writer.add_wipe_point(writer.x(), writer.y() - dy);
    writer.add_wipe_point(rightward_ ? 0.f : width_, writer.y() - dy);
    // make_layer_fill picks its starting corner by rightward_, so the value left here counts after
    // the purge too.
    if (cursor_valid() && !plan_[cursor_].changes.empty() &&
        plan_[cursor_].changes.back().to_tool != active_tool_)
        rightward_ = !rightward_;
    writer.set_flow(layer_flow_);
}

// Draws the layer's closed outline and returns it for the brim and the wipe. With a cone angle
// both long edges bulge out like slices of a cone that narrows towards the top. The cursor must
// point to a planned layer.
Polygon RammingWipeTower::write_outline(RammingTowerWriter& writer, const TowerBox& box, float feed,
                                        bool cone_infill) {
    struct OutlinePoint {
        Vec2f p;
        int kind;
    };
    const double half_angle = double(cone_angle_) / 2. * std::numbers::pi / 180.;
    double scale = 1.;
    {
        // Squeezes the bulges in x to keep their feet within 66 percent of the width. The base
        // circle's tangent at the diagonal of that narrower box meets the box's edge at some x,
        // which scale divides by half its width. Width 60, depth 20, height 150 and 30 degrees
        // give a radius of 40.2, x = 40.0 and 40.0 / 19.8 = 2.02.
        const double t = std::tan(half_angle);
        const double big_r = t * double(height_);
        const double ww = 0.66 * double(width_);
        const double dd = double(depth_);
        const double r0 = std::hypot(ww / 2., dd / 2.);
        if (big_r > r0 && ww > 0.) {
            const double a = (big_r - r0) * (dd / 2.) / r0;
            const double k = dd / ww;
            scale = (a / k + ww / 2. + a * k) / (ww / 2.);
        }
    }
    const RammingTowerLayer& layer = plan_[cursor_];
    // With sparse layers skipped the tower is lower than z, so the cone's radius follows the
    // height stacked so far.
    const float z_now = skip_sparse_layers_ ? layer.height + stacked_height_ : layer.z;
    const float r = (height_ - z_now) * std::tan(float(half_angle));
    const Vec2f c((box.lower_right.x() + box.upper_left.x()) / 2.f,
                  (box.lower_right.y() + box.upper_left.y()) / 2.f);
    const float h = box.upper_left.y() - box.lower_left.y();
    std::vector<OutlinePoint> points{{box.upper_right, 1}};
    // The angle at which the circle leaves the box. If r is below half the depth, asin gets a
    // value beyond 1 and returns NaN, and the outline stays a plain rectangle. Otherwise 40 steps
    // run from alpha to pi - alpha.
    const float alpha = std::asin((h / 2.f) / r);
    const float pi = float(std::numbers::pi);
    if (!std::isnan(alpha) && r > h / 2.f + 0.01f) {
        if (alpha < pi - alpha + 0.001f) {
            const float step = (pi - 2.f * alpha) / 40.f;
            int count = 0;
            for (float a = alpha; a < pi - alpha + 0.001f && count <= 41; a += step, ++count)
                points.push_back(
                    {Vec2f(c.x() + float(double(std::cos(a) * r) / scale), c.y() + std::sin(a) * r),
                     count == 0 ? 2 : 0});
        }
        points.back().kind = 3;
    }
    points.push_back({box.upper_left, 1});
    points.push_back({box.lower_left, 1});
    const int n = int(points.size());
    // Walks the upper arc backwards and mirrors it in y, which keeps the outline running one way
    // round. Kind 1 is a corner and kind 3 the end of an arc, where its fill is drawn. Without an
    // arc n is 3 and nothing is mirrored.
    for (int j = n - 3; j >= 1; --j) {
        const bool first_mirrored = j == n - 3;
        points.push_back({Vec2f(points[size_t(j)].p.x(), 2.f * c.y() - points[size_t(j)].p.y()),
                          first_mirrored ? 2 : (j == 1 ? 3 : 0)});
    }
    points.push_back({box.lower_right, 1});

    Polygon outline;
    outline.points.reserve(points.size());
    for (const OutlinePoint& p : points)
        outline.points.push_back(ramming_scaled(p.p));

    Polylines cone_lines;
    const float spacing = line_width_ - layer_height_ * 0.21460183f;
    if (cone_infill && width_ > 2.f * spacing && depth_ > 2.f * spacing) {
        const Polygon corners{ramming_scaled(box.lower_left), ramming_scaled(box.lower_right),
                              ramming_scaled(box.upper_right), ramming_scaled(box.upper_left)};
        const float inward = -float(spacing / 2. / 1e-6);
        // Both shapes shrink by half a spacing. Where there is no bulge their edges then coincide,
        // so the difference leaves the two bulges; any other number of parts gets no fill.
        const Polygons rect = offset_polygons(corners, inward);
        const ExPolygons ring = offset_to_expolygons(Polygons{outline}, inward);
        if (!rect.empty() && !ring.empty()) {
            const ExPolygons parts = clip_diff_expolygons(ring.front(), Polygons{rect.front()});
            if (parts.size() == 2) {
                // The part with the lower y is filled, and its lines serve for the other one too,
                // turned by half.
                const bool second =
                    parts[1].contour.points.front().y <= parts[0].contour.points.front().y;
                const ExPolygon& part = parts[second ? 1 : 0];
                std::unique_ptr<Fill> fill = Fill::create_for_pattern(ipMonotonicLine);
                fill->spacing = double(spacing);
                fill->angle = float(std::numbers::pi / 4);
                fill->bounding_box = extents_of_expolygon(part);
                InfillParams params;
                params.density = 1.f;
                cone_lines =
                    fill->generate_paths(Surface(SurfaceType::InternalSolid, part), params);
                if (!cone_lines.empty() &&
                    cone_lines.front().points.front().x > cone_lines.back().points.back().x) {
                    std::reverse(cone_lines.begin(), cone_lines.end());
                    for (Polyline& line : cone_lines)
                        std::reverse(line.points.begin(), line.points.end());
                }
            }
        }
    }

    // Starts at the nearest corner and not on an arc, so both arcs are drawn whole before their
    // ends trigger the fill.
    size_t s = 0;
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i].kind != 1)
            continue;
        const double dx = double(points[i].p.x() - writer.x());
        const double dy = double(points[i].p.y() - writer.y());
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            s = i;
        }
    }
    writer.travel(points[s].p);
    for (size_t step = 1; step < points.size(); ++step) {
        const OutlinePoint& p = points[(s + step) % points.size()];
        writer.extrude(p.p, feed);
        if (p.kind == 3 && !cone_lines.empty()) {
            const Vec2f lead = ramming_unscaled(cone_lines.front().points.front());
            // Negative when this arc and the filled part lie on opposite sides of the centre; the
            // lines are then reflected through it. Afterwards the head returns to the arc's end to
            // go on with the outline.
            const bool mirror = (p.p.y() - c.y()) * (lead.y() - c.y()) < 0.f;
            for (const Polyline& line : cone_lines) {
                for (size_t k = 0; k < line.points.size(); ++k) {
                    Vec2f q = ramming_unscaled(line.points[k]);
                    if (mirror)
                        q = Vec2f(2.f * c.x() - q.x(), 2.f * c.y() - q.y());
                    if (k == 0)
                        writer.travel(q);
                    else
                        writer.extrude(q);
                }
            }
            writer.travel(p.p);
        }
    }
    writer.extrude(points[s].p, feed);
    return outline;
}

// Completes the layer with the active tool: fill in the depth the changes leave free, then the
// outline and, if first_like, the brim. Callers choose the tool by the moment they call it.
ToolChangeBlock RammingWipeTower::make_layer_fill() {
    const float w = line_width_;
    layer_done_ = true;
    const size_t from_tool = active_tool_;
    RammingTowerWriter writer(layer_height_, w, flavour_, filaments_);
    writer.set_discard_text(measuring_);
    writer.set_flow(layer_flow_).set_tool(uint32_t(active_tool_));
    writer.z = z_;
    const RammingTowerLayer& layer = plan_[cursor_];
    const float used = layer.changes_depth();
    writer.set_depth_offset(direction_ == -1 ? depth_offset_ - used : depth_offset_);
    const bool first = first_like();
    const float f = first ? first_layer_speed_ * 60.f : std::min(infill_speed_ * 60.f, 5400.f);
    const TowerBox fill(Vec2f(w, used + w), width_ - 2.f * w, layer.depth - used - w);
    writer.set_start(rightward_ ? fill.upper_right : fill.upper_left, width_, depth_, turn_angle_);
    const bool on_changes = used > epsilon;
    const float fill_height = fill.upper_left.y() - fill.lower_left.y();
    // The frame needs about a line width of height, the inside more than two. A depth of 20 with 8
    // mm of changes and 0.5 mm lines gives a box 11.5 mm high, so both are drawn.
    if (fill_height > w - epsilon)
        writer.rectangle(fill, f);
    if (writer.x() > fill.lower_left.x() + 0.0001f)
        writer.travel(fill.lower_left.x(), writer.y());
    if (writer.y() > fill.lower_left.y() + 0.0001f)
        writer.travel(writer.x(), fill.lower_left.y());
    if (fill_height - w > w) {
        const float dy = fill_height - w;
        float left = fill.lower_left.x() + 2.f * w;
        float right = fill.lower_right.x() - 2.f * w;
        writer.travel(left, fill.lower_left.y());
        writer.append(";--------------------\n; CP EMPTY GRID START\n")
            .comment_value(" layer #", layer_count_ + 1);
        // Solid on a dense first layer and below a layer whose changes involve soluble filament,
        // which then rests on closely laid rows rather than on the grid.
        bool solid = first && dense_first_layer_;
        if (cursor_ + 1 < plan_.size())
            for (const RammingToolChange& change : plan_[cursor_ + 1].changes)
                solid |= soluble(change.from_tool) || soluble(change.to_tool);
        if (solid) {
            const float factor = first ? 1.f : 1.5f;
            if (first) {
                left -= w;
                right += w;
            }
            // A dy of 11 mm holds 14 rows at a pitch of 0.75; spread over dy - w = 10.5 mm they
            // lie 0.81 mm apart. A single row gets a step of 0, which avoids dividing by zero.
            const int n = int(std::min(dy / (w * factor), float(ramming_max_lines)));
            const float step = n > 1 ? (dy - w) / float(n - 1) : 0.f;
            float y = fill.lower_left.y() + w;
            for (int i = 0; i < n; ++i) {
                writer.extrude(writer.x(), y, f);
                writer.extrude(i % 2 == 0 ? right : left, y);
                y += step;
            }
            writer.extrude(writer.x(), fill.upper_left.y());
        } else {
            writer.extrude(left, fill.upper_left.y(), f);
            // No gap between columns, or no room: the first column stands alone.
            const int n =
                right > left && grid_gap_ > 0.f
                    ? int(std::min((right - left) / grid_gap_, float(ramming_max_lines))) + 1
                    : 0;
            // Keeps the columns no further apart than grid_gap_: 57 mm with a gap of 10 give n = 6
            // and a step of 9.5. They run up and down in turn, so the travel between two follows
            // the box's edge.
            const float step = n > 0 ? (right - left) / float(n) : 0.f;
            for (int i = 0; i <= n; ++i) {
                const float x = left + float(i) * step;
                writer.travel(x, writer.y());
                writer.extrude(x, i % 2 == 0 ? fill.upper_left.y() : fill.lower_left.y());
            }
        }
        writer.append("; CP EMPTY GRID END\n;------------------\n\n\n\n\n\n\n");
    }
    const float spacing = w - layer_height_ * 0.21460183f;
    const float outline_feed = first ? first_layer_speed_ * 60.f : perimeter_speed_ * 60.f;
    const bool cone = first && width_ > 2.f * spacing && depth_ > 2.f * spacing;
    const TowerBox tower(Vec2f(0.f, direction_ == -1 ? used : 0.f), width_, layer.depth + w);
    Polygon poly = write_outline(writer, tower, outline_feed, cone);
    if (first) {
        // The brim is made of whole loops, rounded to the nearest count: 3 mm at a spacing of
        // 0.457 make 7 loops, and brim_width_used_ becomes 3.2. Each loop grows from the one
        // before.
        const int loops = int((spacing / 2.f + brim_width_) / spacing);
        for (int loop = 0; loop < loops; ++loop) {
            const Polygons grown = offset_polygons(poly, float(double(spacing) / 1e-6));
            if (grown.empty())
                break;
            poly = grown.front();
            const size_t k = ramming_nearest(poly.points, writer.position());
            writer.travel(ramming_unscaled(poly.points[k]));
            for (size_t i = 1; i <= poly.points.size(); ++i)
                writer.extrude(ramming_unscaled(poly.points[(k + i) % poly.points.size()]));
        }
        brim_width_used_ = float(loops) * spacing;
    }
    // The line just laid came from the point before the nearest one, so the wipe runs back over
    // it. Point 0 wraps round to the last.
    if (!poly.points.empty()) {
        const size_t k = ramming_nearest(poly.points, writer.position());
        writer.add_wipe_point(writer.position());
        writer.add_wipe_point(
            ramming_unscaled(poly.points[k == 0 ? poly.points.size() - 1 : k - 1]));
    }
    // With sparse layers skipped, a layer without changes books no filament and adds no height
    // unless it is first-like. write_outline takes its cone height from this sum.
    if (!skip_sparse_layers_ || on_changes || first) {
        book_used(writer);
        stacked_height_ += layer.height;
    }
    return close_block(writer, from_tool, true);
}

// Shortens purge strips by what the layer fill already purges, found by running the real methods
// with their text discarded. That changes active_tool_, used_length_, last_temperature_ and the
// cursor, which generate_blocks resets afterwards.
void RammingWipeTower::credit_sparse_infill() {
    const float w = line_width_;
    // Only the blocks' extrusions are measured: their G-code is never read.
    measuring_ = true;
    for (size_t i = 0; i < plan_.size(); ++i) {
        cursor_ = i;
        begin_layer(plan_[i].z, plan_[i].height);
        RammingTowerLayer& layer = plan_[i];
        if (layer.changes.empty())
            continue;
        // The fill must follow the same change here as in generate_blocks, or the credit would go
        // to the wrong one. A layer that loads soluble filaments alone gets none.
        size_t c = no_tool;
        for (size_t j = 0; j < layer.changes.size(); ++j)
            if (!soluble(layer.changes[j].to_tool)) {
                c = j;
                break;
            }
        for (size_t j = 0; j < layer.changes.size(); ++j) {
            make_tool_change(layer.changes[j].to_tool);
            if (j != c)
                continue;
            const ToolChangeBlock fill = make_layer_fill();
            float credit = 0;
            const std::vector<BlockExtrusion>& points = fill.preview_extrusions;
            for (size_t k = 1; k < points.size(); ++k)
                if (points[k].width > 0.f)
                    credit +=
                        std::hypot(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y);
            RammingToolChange& change = layer.changes[j];
            const float line = width_ - 3.f * w;
            // Starts from purge_amount each time, so repeated passes do not subtract the credit
            // twice. In plan_purge's example 300 mm of fill leave 436.5 mm, 8 rows instead of 13.
            // If the fill covers everything, the ramming depth alone remains.
            const float purge_length =
                std::max(std::max(change.purge_amount / ramming_line_area(w, layer.height), 0.f) -
                             change.first_line_rest - credit,
                         0.f);
            const float lines =
                line > epsilon ? std::min(std::floor(purge_length / line), float(ramming_max_lines))
                               : 0.f;
            change.depth_needed = (lines + (purge_length > 0.f ? 1.f : 0.f)) * w * spacing_factor_ +
                                  change.ramming_depth;
        }
    }
    measuring_ = false;
}

void RammingWipeTower::generate_blocks(std::vector<std::vector<ToolChangeBlock>>& out) {
    if (plan_.empty())
        return;
    compute_depths();
    // Shallower strips leave more room for the fill, which changes the credit again. The passes
    // therefore repeat until the state stays the same, five times at most.
    for (int pass = 0; pass < 5; ++pass) {
        const auto before = credit_state();
        credit_sparse_infill();
        compute_depths();
        if (credit_state() == before)
            break;
    }
    // Clears what measuring left behind. Otherwise the cursor would stand at the top layer, the
    // used lengths would include the trial runs and a temperature might pass for already set. The
    // tool loaded at the start is the one the first planned change comes from.
    cursor_ = 0;
    stacked_height_ = 0;
    for (const RammingTowerLayer& layer : plan_)
        if (!layer.changes.empty()) {
            active_tool_ = layer.changes.front().from_tool;
            break;
        }
    std::fill(used_length_.begin(), used_length_.end(), 0.f);
    last_temperature_ = -1;
    for (size_t li = 0; li < plan_.size(); ++li) {
        const RammingTowerLayer& layer = plan_[li];
        begin_layer(layer.z, layer.height);
        turn_angle_ += 180.f;
        // Centres a shallower layer on the tower: depths of 20 and 12 with 0.5 mm lines shift it
        // by 3.75 mm.
        if (layer.depth < depth_ - line_width_)
            depth_offset_ = (depth_ - layer.depth - line_width_) / 2.f;
        // The fill comes after the first change to a filament that is not soluble. If there is
        // none, it is written before the changes, with the tool still active from before.
        size_t c = no_tool;
        for (size_t j = 0; j < layer.changes.size(); ++j)
            if (!soluble(layer.changes[j].to_tool)) {
                c = j;
                break;
            }
        ToolChangeBlock fill;
        if (c == no_tool)
            fill = make_layer_fill();
        std::vector<ToolChangeBlock> blocks;
        blocks.reserve(layer.changes.size() + 1);
        for (size_t j = 0; j < layer.changes.size(); ++j) {
            blocks.push_back(make_tool_change(layer.changes[j].to_tool));
            if (j == c)
                fill = make_layer_fill();
        }
        // Merging follows the order of writing: a fill made before the changes goes in front of
        // the first block, one made after change c goes behind it. A layer without changes
        // consists of the fill alone.
        if (blocks.empty()) {
            blocks.push_back(std::move(fill));
        } else if (c == no_tool) {
            blocks.front() = merge_blocks(fill, blocks.front());
            blocks.front().force_travel = true;
        } else {
            blocks[c] = merge_blocks(blocks[c], fill);
        }
        out.push_back(std::move(blocks));
    }
}

} // namespace Plyvex
