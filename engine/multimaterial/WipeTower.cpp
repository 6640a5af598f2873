/*
 * Plans how deep each layer of a purge tower must be and then writes the G-code blocks that print
 * it. add_filament() and then plan_purge() fill the filament list and the plan; generate_blocks()
 * settles the depths, walks the layers from the bottom and has blocks made for the tool changes
 * and for finishing each layer. The block makers share the cursor, the strip depth used so far,
 * the layer's flow, the loaded tool and the side where the last row ended, so they depend on
 * begin_layer() and on being called in print order.
 */
#include "engine/multimaterial/WipeTower.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/multimaterial/ToolChangeBlocks.hpp"
#include "engine/multimaterial/TowerDepths.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// 1 - pi/4 in single precision, less one unit in the last place: the
// rounded edges of a flat extrusion.
constexpr float wipe_tower_round_edge = 0.21460181f;

// Minimum tower depth (mm) by tower height (mm): a tall tower needs a broad base.
float wipe_tower_min_depth(float height) {
    constexpr float low_h = 100.f, low_d = 20.f, high_h = 250.f, high_d = 40.f;
    if (height <= low_h)
        return low_d;
    if (height >= high_h)
        return high_d;
    return low_d + (height - low_h) / (high_h - low_h) * (high_d - low_d);
}

// Divides the volume by the cross-section of a line with rounded edges. 70 mm³ at width 0.5 and
// height 0.2 is 70 / 0.0914, about 766 mm. The floor of zero keeps a negative volume from giving a
// negative length.
float wipe_tower_line_length(float volume, float line_width, float height) {
    return std::max(0.f, volume / ((line_width - height * wipe_tower_round_edge) * height));
}

} // namespace

WipeTower::WipeTower(const PrintConfig& config, size_t plate_index, uint32_t from_tool,
                     float height)
    : current_tool_(from_tool) {
    height_ = height;
    timelapse_walls_ = config.timelapse_type.value == tlSmooth;
    position_ = {float(config.wipe_tower_x.get_at(plate_index)),
                 float(config.wipe_tower_y.get_at(plate_index))};
    width_ = float(config.prime_tower_width.value);
    brim_width_ = float(config.prime_tower_brim_width.value);
    travel_speed_ = float(config.travel_speed.value);
    skip_sparse_layers_ = config.wipe_tower_no_sparse_layers.value;
    first_layer_speed_ = float(std::fabs(config.initial_layer_speed.value));
    if (first_layer_speed_ == 0.f)
        first_layer_speed_ = 30.f;
}

void WipeTower::add_filament(size_t index, const PrintConfig& config) {
    filaments_.emplace_back();
    if (index >= filaments_.size())
        filaments_.resize(index + 1);
    TowerFilamentParams& filament = filaments_[index];
    filament.material = config.filament_type.get_at(index);
    filament.soluble = config.filament_soluble.get_at(index);
    filament.support = config.filament_is_support.get_at(index);
    const double diameter = config.filament_diameter.get_at(index);
    filament.cross_section = float(diameter * diameter * 0.7853981633974483);
    const float max_volumetric = float(config.filament_max_volumetric_speed.get_at(index));
    // Turns mm³/s into filament mm/s with the first filament's cross-section, so filament 0 has to
    // be added first: 12 over 2.405 is about 5. A setting of 0 leaves the default, which means no
    // limit.
    if (max_volumetric != 0.f)
        filament.max_feed_e = max_volumetric / filaments_.front().cross_section;
    line_width_ = float(config.nozzle_diameter.get_at(index)) * 1.25f;
    if (used_length_.size() < index + 1)
        used_length_.resize(index + 1, 0.f);
}

// Calls have to come in rising z: a z above the last layer's opens a new layer and any other adds
// to the last one. A call with equal tools can open a layer but records no purge. The line width
// has to be known already, so add_filament() comes first.
void WipeTower::plan_purge(float z, float layer_height, uint32_t from_tool, uint32_t to_tool,
                           float wipe_amount, float purge_amount) {
    if (plan_.empty() || z > plan_.back().z + tower_epsilon)
        plan_.push_back(TowerLayer{z, layer_height, 0.f, 1.f, {}});
    // Remembers the first layer that counts for the tower, from which make_layer_finish() counts
    // down its extra loops. When sparse layers are skipped, a call without a tool change does not
    // count.
    if (first_tower_layer_ == std::numeric_limits<size_t>::max() &&
        !(skip_sparse_layers_ && from_tool == to_tool))
        first_tower_layer_ = plan_.size() - 1;
    if (from_tool == to_tool)
        return;
    const float line = width_ - 2.f * line_width_;
    if (line <= 0.0001f)
        return;
    const float length = wipe_tower_line_length(wipe_amount, line_width_, layer_height);
    // Depth is taken in whole lines: 766 mm in a tower 60 wide with 0.5 lines has 59 mm per line,
    // so 13 lines and 6.5 mm.
    const float depth_needed = std::ceil(length / line) * line_width_;
    plan_.back().changes.push_back(
        TowerToolChange{from_tool, to_tool, depth_needed, wipe_amount, length, purge_amount});
}

// Filament fed per millimetre of path, which the writer takes as its flow: 0.0914 mm² of line over
// 2.405 mm² of filament is 0.038. A negative height stands for the current layer.
float WipeTower::filament_per_length(float height) const {
    if (height < 0.f)
        return layer_flow_;
    return (line_width_ - height * wipe_tower_round_edge) * height /
           filaments_.front().cross_section;
}

// Stretches the changes so that the deepest layer reaches about the minimum depth for the tower's
// height, then settles the layers against each other. If the deepest layer needs 8 mm and the
// minimum is 20, the factor is 2.5.
void WipeTower::plan_depths() {
    float max_depth = 0;
    for (const TowerLayer& layer : plan_)
        max_depth = std::max(max_depth, layer.changes_depth());
    const float min_depth = wipe_tower_min_depth(height_);
    if (timelapse_walls_ && max_depth < 0.0001f)
        max_depth = min_depth;
    // Without any purge there is nothing to spread: a factor would be infinite.
    spacing_factor_ = max_depth >= 0.0001f && double(min_depth) > double(max_depth) + 0.0001
                          ? min_depth / max_depth
                          : 1.f;
    const float line = width_ - 2.f * line_width_;
    for (size_t i = 0; i < plan_.size(); ++i) {
        TowerLayer& layer = plan_[i];
        // The bottom layer is not spread apart but purges more, keeping its rows one line width
        // apart. With factor 2.5 and 59 mm per line, 766 mm becomes 32 whole lines, or 1888 mm and
        // a depth of 16, and the wipe amount grows in the same ratio.
        if (i == 0 && spacing_factor_ > 1.0001f) {
            layer.spacing_factor = 1.f;
            for (TowerToolChange& change : layer.changes) {
                const float length =
                    wipe_tower_line_length(change.wipe_amount, line_width_, layer.height);
                const float longer =
                    std::max(length, std::floor(length * spacing_factor_ / line) * line);
                const int lines = int(std::ceil((longer - tower_epsilon) / line));
                change.depth_needed = float(lines) * line_width_;
                if (length > 0.f)
                    change.wipe_amount = longer / length * change.wipe_amount;
                change.purge_length = longer;
            }
        } else {
            // Here the purge length stays and the rows spread instead, 6.5 mm becoming 16.25 at
            // factor 2.5; write_purge_lines() reads this factor for its row distance.
            layer.spacing_factor = spacing_factor_;
            for (TowerToolChange& change : layer.changes) {
                change.depth_needed *= spacing_factor_;
                change.purge_length =
                    wipe_tower_line_length(change.wipe_amount, line_width_, layer.height);
            }
        }
    }
    std::vector<float> required(plan_.size()), depths;
    for (size_t i = 0; i < plan_.size(); ++i)
        required[i] = plan_[i].changes_depth();
    depth_ = settle_tower_depths(required, line_width_, timelapse_walls_ ? min_depth : 0.f, depths);
    for (size_t i = 0; i < plan_.size(); ++i)
        plan_[i].depth = depths[i];
    if (timelapse_walls_ && !plan_.empty())
        for (TowerLayer& layer : plan_)
            layer.depth = plan_.front().depth;
}

// Has to run before any block of the layer is made: it clears the strip depth used so far and sets
// the flow the block makers read. The cursor only moves forward, so z has to rise from call to
// call.
void WipeTower::begin_layer(float z, float layer_height) {
    z_ = z;
    layer_height_ = layer_height;
    depth_used_ = 0;
    layer_done_ = false;
    ++layer_count_;
    if (layer_height >= 0.f)
        layer_flow_ = filament_per_length(layer_height);
    while (cursor_ + 1 < plan_.size() && plan_[cursor_].z < z - tower_epsilon)
        ++cursor_;
}

ToolChangeBlock WipeTower::make_block(TowerGCodeWriter& writer, uint32_t from_tool,
                                      bool finishes_layer, float purge_amount) const {
    ToolChangeBlock block;
    block.print_z = z_;
    block.layer_height = layer_height_;
    writer.move_into(block);
    block.priming = false;
    block.initial_tool = int32_t(from_tool);
    block.new_tool = int32_t(current_tool_);
    block.finishes_layer = finishes_layer;
    block.purge_volume = purge_amount;
    return block;
}

void WipeTower::book_used(TowerGCodeWriter& writer) {
    // A tool outside the filament list books nothing.
    const float used = writer.take_used_length();
    if (current_tool_ < used_length_.size())
        used_length_[current_tool_] += used;
}

ToolChangeBlock WipeTower::make_tool_change(uint32_t tool, bool draw_wall, bool visit_origin) {
    const uint32_t from_tool = current_tool_;
    const bool real_tool = tool != tower_no_tool;
    float wipe_depth = 0, purge_length = 0, purge_amount = 0;
    if (real_tool && cursor_valid())
        for (const TowerToolChange& change : cursor_layer().changes)
            if (change.to_tool == tool) {
                wipe_depth = change.depth_needed;
                purge_length = change.purge_length;
                purge_amount = change.purge_amount;
                break;
            }
    // The box ends where this change's strip ends: with 6.5 mm used and 4 needed the top is 10.5,
    // and the first row lies at 7, one line width above the used part.
    const float top = real_tool ? wipe_depth + depth_used_ : depth_;
    const TowerBox cleaning(Vec2f(line_width_, line_width_), width_ - 2.f * line_width_,
                            top - line_width_);
    TowerGCodeWriter writer(layer_height_, line_width_, filaments_);
    writer.set_flow(layer_flow_).set_tool(current_tool_).set_depth_offset(depth_offset_);
    writer.append(";--------------------\n; CP TOOLCHANGE START\n")
        .comment_value(" toolchange #", change_count_ + 1);
    if (real_tool) {
        const auto material = [this](uint32_t t) {
            return t < filaments_.size() ? filaments_[t].material : std::string("(NONE)");
        };
        writer.append("; material : " + material(current_tool_) + " -> " + material(tool) + "\n")
            .append(";--------------------\n");
    }
    writer.speed_factor(100);
    const Vec2f initial(cleaning.lower_left.x(), depth_used_ + cleaning.lower_left.y());
    writer.set_start(initial, width_, depth_, turn_angle_);
    if (real_tool) {
        writer.append(";").append(tower_tag(TowerTag::Start)).append("\n");
        write_filament_change(writer, tool);
        if (draw_wall) {
            const TowerBox wall = wall_box();
            writer.rectangle(wall, 0.f).travel(initial, 0.f);
        }
        if (visit_origin)
            writer.travel(0.f, 0.f, 0.f).travel(initial, 0.f);
        write_purge_lines(writer, cleaning, purge_length);
        writer.append(";").append(tower_tag(TowerTag::End)).append("\n");
        ++change_count_;
    }
    depth_used_ += wipe_depth;
    writer.set_feedrate(travel_speed_ * 60.f)
        .dwell_zero()
        .append("G92 E0\n")
        .append("; CP TOOLCHANGE END\n;------------------\n\n\n");
    book_used(writer);
    return make_block(writer, from_tool, false, purge_amount);
}

// The order matters: earlier filament is booked while current_tool_ still names the old tool, and
// the writer learns the new one before the purge so that its speed limit and preview use it. The
// bracketed words are written as they stand.
void WipeTower::write_filament_change(TowerGCodeWriter& writer, uint32_t tool) {
    book_used(writer);
    writer.append("[filament_end_gcode]\n").append("[change_filament_gcode]\n");
    writer.set_tool(tool);
    writer.append("[filament_start_gcode]\n").dwell_zero();
    current_tool_ = tool;
}

// Lays rows back and forth from the writer's position upwards until the purge length is used up or
// a row lies above the box.
void WipeTower::write_purge_lines(TowerGCodeWriter& writer, const TowerBox& box,
                                  float purge_length) {
    const bool first = first_layer();
    writer.set_flow(first ? layer_flow_ * 1.15f : layer_flow_);
    writer.append("; CP TOOLCHANGE WIPE\n");
    if (first)
        writer.width_comment(float(double(line_width_) * 1.15));
    const float xl = box.lower_left.x();
    const float xr = box.lower_right.x();
    const float dy = (cursor_valid() ? cursor_layer().spacing_factor : 1.f) * line_width_;
    const float target = first ? std::min(first_layer_speed_ * 60.f, 4800.f) : 4800.f;
    float speed = 0.33f * target;
    bool rightward = true;
    bool thick = false;
    for (int i = 0;; ++i) {
        if (i > 0) {
            // The thresholds sit just above each step's share, so the speed itself tells which
            // step comes next. For a target of 4800 the rows run at 1584, 1800, 2198.4, 4200 and
            // then 50 faster each until 4800.
            if (speed < 0.34f * target)
                speed = 0.375f * target;
            else if (double(speed) < 0.377 * double(target))
                speed = 0.458f * target;
            else if (speed < 0.46f * target)
                speed = 0.875f * target;
            else
                speed = std::min(target, speed + 50.f);
        }
        if (thick || needs_thick_bridge(writer.y())) {
            writer.set_flow(filament_per_length(0.2f)).height_comment(0.2f);
            thick = true;
        }
        writer.extrude(rightward ? xr + 0.25f * line_width_ : xl - 0.25f * line_width_, writer.y(),
                       speed);
        if (thick)
            writer.set_flow(layer_flow_).height_comment(layer_height_);
        if (writer.y() - 0.0001f > box.upper_left.y())
            break;
        // Only the width of the box counts towards the purge, not the overrun or the step up: 766
        // mm less 59 per row ends after 13 rows, as planned.
        purge_length -= xr - xl;
        // A box with no room across never shortens the purge: stop after one line.
        if (purge_length < tower_epsilon || xr - xl <= 0.f)
            break;
        writer.extrude(writer.x(), writer.y() + dy, 0.f);
        rightward = !rightward;
    }
    writer.add_wipe_point(writer.position());
    writer.add_wipe_point(Vec2f(rightward ? 0.f : width_, writer.y()));
    // make_layer_finish() and make_wall_only() start on the side rightward_ names. After the
    // layer's last change that is the side where the last row ended; after an earlier one the side
    // is swapped.
    if (cursor_valid() && !cursor_layer().changes.empty() &&
        current_tool_ != cursor_layer().changes.back().to_tool)
        rightward = !rightward;
    rightward_ = rightward;
    writer.set_flow(layer_flow_);
    if (first)
        writer.width_comment(line_width_);
}

bool WipeTower::needs_thick_bridge(float y) const {
    if (!(layer_flow_ < filament_per_length(0.2f)))
        return false;
    if (cursor_ == 0 || cursor_ == 1 || !cursor_valid())
        return false;
    const TowerLayer& below = plan_[cursor_ - 1];
    const float d = below.depth;
    const float s = below.changes_depth();
    return d - (line_width_ + s) > 2.f * line_width_ && line_width_ + (line_width_ + s) < y &&
           y < d - line_width_;
}

// Moves the bottom down and the top up to the nearest row of the spread grid, within the tower's
// own edges. With rows 1.25 apart and 0.5 lines a bottom of 0 would snap to -0.75, and without an
// offset the limit brings it back to 0.
TowerBox WipeTower::snap_to_line_grid(TowerBox box) const {
    const float step = line_width_ * spacing_factor_;
    const float top =
        std::min(depth_, line_width_ + std::ceil((box.upper_left.y() - line_width_) / step) * step);
    const float bottom = std::max(
        -depth_offset_, line_width_ + std::floor((box.lower_left.y() - line_width_) / step) * step);
    box.upper_left.y() = box.upper_right.y() = top;
    box.lower_left.y() = box.lower_right.y() = bottom;
    return box;
}

// The path speed at which the filament reaches its limit: 5 mm/s at a flow of 0.08 allows 3750
// mm/min. An unlimited filament overflows to infinity here and min() still yields 5400.
float WipeTower::finish_feedrate() const {
    if (first_layer())
        return std::min(5400.f, first_layer_speed_ * 60.f);
    const float max_feed =
        current_tool_ < filaments_.size() ? filaments_[current_tool_].max_feed_e : FLT_MAX;
    return std::min(5400.f, 60.f * max_feed / layer_flow_);
}

// What the purge strips leave of the layer: with 0.5 lines, a depth of 20 and 6.5 used it runs
// from 7 to 20. The cursor has to be valid.
TowerBox WipeTower::fill_box() const {
    const float t = cursor_layer().changes_depth();
    return TowerBox(Vec2f(line_width_, line_width_ + t), width_ - 2.f * line_width_,
                    cursor_layer().depth - (line_width_ + t));
}

TowerBox WipeTower::wall_box() const {
    return snap_to_line_grid(TowerBox(Vec2f(0.f, 0.f), width_,
                                      (cursor_valid() ? cursor_layer().depth : 0.f) + line_width_));
}

void WipeTower::rectangle_with_bridge(TowerGCodeWriter& writer, const Vec2f& corner, float w,
                                      float h, float f) {
    const bool bridge = needs_thick_bridge(corner.y());
    const Vec2f corners[4] = {corner, Vec2f(corner.x() + w, corner.y()),
                              Vec2f(corner.x() + w, corner.y() + h),
                              Vec2f(corner.x(), corner.y() + h)};
    const bool right = writer.x() - corner.x() > corners[1].x() - writer.x();
    const bool up = writer.y() - corner.y() > corners[2].y() - writer.y();
    const int start = up ? (right ? 2 : 3) : (right ? 1 : 0);
    writer.travel(corners[start].x(), writer.y());
    writer.travel(corners[start].x(), corners[start].y());
    bool thick = false;
    for (int i = 1; i <= 4; ++i) {
        const int next = (start + i) % 4;
        if (bridge) {
            if (next == 1) {
                writer.set_flow(filament_per_length(0.2f)).height_comment(0.2f);
                thick = true;
            } else if (next == 2 && thick) {
                writer.set_flow(layer_flow_).height_comment(layer_height_);
            }
        }
        writer.extrude(corners[next], f);
    }
}

// Prints in order the outline of the space above the purge strips, its dense or sparse filling,
// the wall and the loops around it, then picks the wipe from where the head ended. It uses the
// tool loaded at the call.
ToolChangeBlock WipeTower::make_layer_finish(bool draw_wall) {
    layer_done_ = true;
    const uint32_t from_tool = current_tool_;
    TowerGCodeWriter writer(layer_height_, line_width_, filaments_);
    writer.set_flow(layer_flow_).set_tool(current_tool_).set_depth_offset(depth_offset_);
    writer.append(";").append(tower_tag(TowerTag::Start)).append("\n");
    const TowerBox fill = fill_box();
    writer.set_start(rightward_ ? fill.upper_right : fill.upper_left, width_, depth_, turn_angle_);
    const bool has_changes = cursor_layer().changes_depth() > tower_epsilon;
    const float f = finish_feedrate();
    const float fill_height = fill.upper_left.y() - fill.lower_left.y();
    if (fill_height > line_width_ - tower_epsilon)
        rectangle_with_bridge(writer, fill.lower_left, fill.lower_right.x() - fill.lower_left.x(),
                              fill_height, f);
    float xl = fill.upper_left.x() + 2.f * line_width_;
    float xr = fill.upper_right.x() - 2.f * line_width_;
    const float dy = fill_height - line_width_;
    std::vector<Vec2f> grid_wipe;
    if (dy > line_width_) {
        writer.travel(fill.lower_left.x() + 2.f * line_width_, fill.lower_left.y(), 0.f);
        writer.append(";--------------------\n; CP EMPTY GRID START\n")
            .comment_value(" layer #", layer_count_ + 1);
        // The filling is also dense when a change on the next layer involves a soluble filament,
        // so that purge gets a denser surface to lie on.
        bool solid = first_layer() && dense_first_layer_;
        if (cursor_ + 1 < plan_.size())
            for (const TowerToolChange& change : plan_[cursor_ + 1].changes) {
                const auto soluble = [this](uint64_t t) {
                    return t < filaments_.size() && filaments_[t].soluble;
                };
                solid |= soluble(change.to_tool) || soluble(change.from_tool);
            }
        if (solid) {
            const float factor = first_layer() ? 1.f : 1.5f;
            if (first_layer()) {
                xl = fill.upper_left.x() + line_width_;
                xr = fill.upper_right.x() - line_width_;
            }
            // With dy 12.5 and 0.5 lines the first layer gets 25 rows 0.5 apart; a higher layer,
            // at 1.5 lines each, gets 16 rows 0.8 apart. A single row has no distance, and the
            // test avoids dividing by zero.
            const int n = int(std::floor(dy / (line_width_ * factor)));
            const float step = n > 1 ? (dy - line_width_) / float(n - 1) : 0.f;
            float y = fill.lower_left.y() + line_width_;
            for (int i = 0; i < n; ++i) {
                writer.extrude(writer.x(), y, f);
                writer.extrude(i % 2 == 1 ? xl : xr, y, 0.f);
                y += step;
            }
            writer.extrude(writer.x(), fill.upper_left.y(), 0.f);
        } else {
            writer.extrude(fill.upper_left.x() + 2.f * line_width_, fill.upper_left.y(), f);
            // A grid narrower than its first column gets no further columns.
            const int n = xr > xl ? int(std::floor((xr - xl) / grid_gap_)) + 1 : 0;
            // A span of 57 with a gap of 10 gives 6 steps of 9.5, so the distance stays below the
            // gap.
            const float dx = n > 0 ? (xr - xl) / float(n) : 0.f;
            for (int i = 1; i <= n; ++i) {
                const float x = xl + float(i) * dx;
                writer.travel(x, writer.y(), 0.f);
                writer.extrude(x, i % 2 == 1 ? fill.lower_left.y() : fill.upper_left.y(), 0.f);
            }
            // Wipes back along the last column: an odd n ended at the bottom, so the target is its
            // top.
            grid_wipe = {
                writer.position(),
                Vec2f(xl + float(n) * dx, n % 2 == 1 ? fill.upper_left.y() : fill.lower_left.y())};
        }
        writer.append("; CP EMPTY GRID END\n;------------------\n\n\n\n\n\n\n");
    }
    const float spacing = line_width_ - layer_height_ * 0.21460183f;
    TowerBox box = wall_box();
    if (draw_wall)
        writer.rectangle(box, f);
    // With a spacing of 0.457 and a 3 mm brim the first layer gets 7 loops. Higher layers as deep
    // as the bottom one start from at most 3 mm, here 6 loops, and lose one per layer above the
    // first tower layer, so the foot tapers off.
    int loops = 0;
    if (first_layer())
        loops = int((spacing * 0.5f + brim_width_) / spacing);
    else if (cursor_layer().depth == plan_.front().depth &&
             first_tower_layer_ != std::numeric_limits<size_t>::max())
        loops = std::min(int(3.f / spacing), int((spacing * 0.5f + brim_width_) / spacing)) -
                int(cursor_ - first_tower_layer_);
    if (loops > 0) {
        const float wall_left = box.lower_left.x();
        for (int i = 0; i < loops; ++i) {
            box.lower_left += Vec2f(-spacing, -spacing);
            box.upper_left += Vec2f(-spacing, spacing);
            box.lower_right += Vec2f(spacing, -spacing);
            box.upper_right += Vec2f(spacing, spacing);
            writer.rectangle(box, 0.f);
        }
        if (first_layer())
            brim_width_used_ = wall_left - box.lower_left.x() + spacing * 0.5f;
    }
    // After loops the box is the outermost one, where the head stopped. The wipe heads for the
    // next corner counter-clockwise; a head at none of the first three goes to the lower left.
    const Vec2f& at = writer.position();
    Vec2f target = at == box.lower_left    ? box.lower_right
                   : at == box.lower_right ? box.upper_right
                   : at == box.upper_right ? box.upper_left
                                           : box.lower_left;
    if (grid_wipe.size() == 2 && grid_wipe.front() == at)
        target = grid_wipe.back();
    writer.add_wipe_point(at).add_wipe_point(target);
    writer.append(";").append(tower_tag(TowerTag::End)).append("\n");
    if (!skip_sparse_layers_ || has_changes)
        book_used(writer);
    return make_block(writer, from_tool, true, 0.f);
}

ToolChangeBlock WipeTower::make_wall_only() {
    const uint32_t from_tool = current_tool_;
    TowerGCodeWriter writer(layer_height_, line_width_, filaments_);
    writer.set_flow(layer_flow_).set_tool(current_tool_).set_depth_offset(depth_offset_);
    writer.append(";").append(tower_tag(TowerTag::Start)).append("\n");
    const TowerBox fill = fill_box();
    writer.set_start(rightward_ ? fill.upper_right : fill.upper_left, width_, depth_, turn_angle_);
    const TowerBox box = wall_box();
    writer.rectangle(box, finish_feedrate());
    const Vec2f& at = writer.position();
    const Vec2f target = at == box.lower_left    ? box.lower_right
                         : at == box.lower_right ? box.upper_right
                         : at == box.upper_right ? box.upper_left
                                                 : box.lower_left;
    writer.add_wipe_point(at).add_wipe_point(target);
    writer.append(";").append(tower_tag(TowerTag::End)).append("\n");
    if (!skip_sparse_layers_ || cursor_layer().changes_depth() > tower_epsilon)
        book_used(writer);
    return make_block(writer, from_tool, true, 0.f);
}

void WipeTower::generate_blocks(std::vector<std::vector<ToolChangeBlock>>& result) {
    if (plan_.empty())
        return;
    spacing_factor_ = 1.f;
    plan_depths();
    cursor_ = 0;
    for (const TowerLayer& layer : plan_)
        if (!layer.changes.empty()) {
            current_tool_ = uint32_t(layer.changes.front().from_tool);
            break;
        }
    std::fill(used_length_.begin(), used_length_.end(), 0.f);
    const auto prints_finish = [this](uint64_t tool) {
        return tool < filaments_.size() && !filaments_[tool].soluble && !filaments_[tool].support;
    };
    for (size_t e = 0; e < plan_.size(); ++e) {
        begin_layer(plan_[e].z, plan_[e].height);
        const TowerLayer& layer = cursor_layer();
        // Such a layer leaves no entry in result, so entries there do not have to match plan
        // layers by index.
        if (layer.depth < line_width_)
            continue;
        // Centres a shallower layer by half the slack, rounded to whole rows so they stay on the
        // common grid: a 12.5 layer in a 20.5 tower with rows 0.5 apart is shifted by 4.
        if (layer.depth < depth_ - line_width_) {
            const float step = line_width_ * spacing_factor_;
            depth_offset_ = std::round((depth_ - layer.depth) * 0.5f / step) * step;
        }
        // Finds the first change whose new filament is neither soluble nor support; the layer is
        // finished right after it. With none, the layer is finished first, by the tool already
        // loaded.
        int idx = -1;
        for (size_t i = 0; i < layer.changes.size(); ++i)
            if (prints_finish(layer.changes[i].to_tool)) {
                idx = int(i);
                break;
            }
        ToolChangeBlock wall;
        if (timelapse_walls_)
            wall = make_wall_only();
        ToolChangeBlock finish;
        if (idx == -1)
            finish = make_layer_finish(!timelapse_walls_);
        std::vector<ToolChangeBlock> blocks;
        blocks.reserve(layer.changes.size() + 1);
        // `layer` stays valid: the plan does not change while blocks are made.
        for (size_t i = 0; i < layer.changes.size(); ++i) {
            const uint32_t tool = uint32_t(layer.changes[i].to_tool);
            // Blocks are made in print order, because each leaves current_tool_, depth_used_ and
            // rightward_ for the next. The wall comes with this change or in its own block, so the
            // finish is told not to draw it again.
            if (int(i) == idx) {
                blocks.push_back(make_tool_change(tool, !timelapse_walls_, false));
                finish = make_layer_finish(false);
            } else {
                blocks.push_back(make_tool_change(tool, false, idx == -1 && i == 0));
            }
        }
        // The finish is a block of its own only without changes; otherwise it is merged before the
        // first block or behind the one at idx, matching the order in which they were made.
        if (blocks.empty())
            blocks.push_back(std::move(finish));
        else if (idx == -1)
            blocks.front() = merge_blocks(finish, blocks.front());
        else if (has_effective_gcode(finish.gcode))
            blocks[size_t(idx)] = merge_blocks(blocks[size_t(idx)], finish);
        // Has to stay last: an extra block in front any earlier would shift what idx points to.
        if (timelapse_walls_)
            blocks.insert(blocks.begin(), std::move(wall));
        result.push_back(std::move(blocks));
    }
}

} // namespace Plyvex
