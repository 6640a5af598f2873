#pragma once

// The composer of a purge tower's G-code: moves in the tower's own frame turned
// into "G1" lines, with the extruded segments, the wipe, the time and the
// filament of one tool-change block.

#include "engine/geometry/Vec.hpp"
#include "engine/print/WipeTowerResults.hpp"

#include <cfloat>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Plyvex {

// What a tower needs to know of one filament.
struct TowerFilamentParams {
    std::string material = "PLA";
    bool soluble = false;
    bool support = false;
    // mm².
    float cross_section = 0;
    // Filament mm/s; the largest float when unlimited.
    float max_feed_e = FLT_MAX;
};

// A rectangle by its four corners, mm.
struct TowerBox {
    Vec2f lower_left = Vec2f::Zero();
    Vec2f upper_left = Vec2f::Zero();
    Vec2f lower_right = Vec2f::Zero();
    Vec2f upper_right = Vec2f::Zero();

    TowerBox() = default;
    TowerBox(const Vec2f& corner, float width, float height)
        : lower_left(corner), upper_left(corner.x(), corner.y() + height),
          lower_right(corner.x() + width, corner.y()),
          upper_right(corner.x() + width, corner.y() + height) {}
};

// The comment tags a tower writes, as the G-code processor reads them.
enum class TowerTag : uint8_t {
    // The extrusion role.
    Role,
    // The layer height.
    Height,
    // The line width.
    Width,
    // Start of the tower's own moves.
    Start,
    // End of the tower's own moves.
    End,
};

using TowerTagSource = std::function<std::string_view(TowerTag)>;
// Installs where the tags come from (the G-code processor's current set); the
// writer asks at the time it writes. Not thread-safe: install before slicing.
void set_tower_tag_source(TowerTagSource source);
// The installed tag, or a RuntimeError when no source is installed.
std::string_view tower_tag(TowerTag tag);

// Appends `value` with `decimals` digits after the point ('.' whatever the locale).
void append_fixed(std::string& out, double value, int decimals);

class TowerGCodeWriter {
public:
    // Writes the header comments (height, role, width). `filaments` must outlive
    // the writer. `stream_numbers` prints the header's height and width like a
    // default stream (up to six significant digits) instead of "%f".
    TowerGCodeWriter(float layer_height, float line_width,
                     const std::vector<TowerFilamentParams>& filaments,
                     bool stream_numbers = false);

    TowerGCodeWriter& set_flow(float flow) {
        flow_ = flow;
        return *this;
    }
    TowerGCodeWriter& set_tool(uint32_t tool) {
        tool_ = tool;
        return *this;
    }
    TowerGCodeWriter& set_depth_offset(float shift) {
        position_.y() -= shift - depth_offset_;
        depth_offset_ = shift;
        return *this;
    }
    TowerGCodeWriter& set_start(const Vec2f& point, float width, float depth, float angle);
    // Suppresses the preview points of extruding moves while set.
    TowerGCodeWriter& set_suppress_preview(bool suppress) {
        suppress_preview_ = suppress;
        return *this;
    }
    // Whether a line that would read "G1" alone is dropped.
    TowerGCodeWriter& set_drop_bare_moves(bool drop) {
        drop_bare_moves_ = drop;
        return *this;
    }
    // While set, the writer tracks moves, extrusions, time and filament but keeps
    // no G-code (for passes that only measure a block); drops what it holds.
    TowerGCodeWriter& set_discard_text(bool discard) {
        discard_text_ = discard;
        if (discard)
            text_.clear();
        return *this;
    }
    // Sets the current position without writing anything.
    TowerGCodeWriter& set_position(const Vec2f& point) {
        position_ = point;
        return *this;
    }

    Vec2f transformed(const Vec2f& point) const;
    const Vec2f& position() const { return position_; }
    const Vec2f& start_position() const { return start_; }
    float x() const { return position_.x(); }
    float y() const { return position_.y(); }
    float flow() const { return flow_; }
    uint32_t tool() const { return tool_; }
    float feedrate() const { return feedrate_; }
    float elapsed_time() const { return elapsed_; }
    const std::string& text() const { return text_; }
    const std::vector<BlockExtrusion>& extrusions() const { return extrusions_; }
    const std::vector<Vec2f>& wipe_path() const { return wipe_; }

    // One "G1" line; `limit_flow` caps the feedrate by the tool's maximum
    // extrusion speed.
    TowerGCodeWriter& move(float x, float y, float e, float f, bool count_filament,
                           bool limit_flow = true);
    TowerGCodeWriter& extrude(float x, float y, float f = 0);
    TowerGCodeWriter& extrude(const Vec2f& p, float f = 0) { return extrude(p.x(), p.y(), f); }
    TowerGCodeWriter& travel(float x, float y, float f = 0);
    TowerGCodeWriter& travel(const Vec2f& p, float f = 0) { return travel(p.x(), p.y(), f); }
    TowerGCodeWriter& set_feedrate(float f);
    // Feeds filament without moving: "G1 E.. F..", position and records untouched.
    TowerGCodeWriter& feed_e(float e, float f);
    TowerGCodeWriter& append(std::string_view text) {
        if (!discard_text_)
            text_ += text;
        return *this;
    }
    TowerGCodeWriter& comment_value(std::string_view text, long long n);
    TowerGCodeWriter& width_comment(float w);
    TowerGCodeWriter& height_comment(float h);
    TowerGCodeWriter& speed_factor(int percent);
    TowerGCodeWriter& dwell_zero() { return append("G4 S0\n"); }
    TowerGCodeWriter& add_wipe_point(const Vec2f& point) {
        wipe_.push_back(transformed(point));
        return *this;
    }
    TowerGCodeWriter& add_wipe_point(float x, float y) { return add_wipe_point(Vec2f(x, y)); }
    // The four sides counter-clockwise from the corner nearest the head,
    // reached by a travel along x, then along y.
    TowerGCodeWriter& rectangle(const TowerBox& box, float f);
    float take_used_length() {
        const float used = used_length_;
        used_length_ = 0;
        return used;
    }

    // The block's G-code, extrusions, wipe and time moved into `block`; the
    // entry point and the transformed exit point are set. The writer is spent.
    void move_into(ToolChangeBlock& block);

private:
    void append_f_word(float f);
    // The "G1" line of a move between two transformed points.
    void append_move_line(const Vec2f& from, const Vec2f& to, float e, bool with_f, float f);
    // f (mm/min) capped by the tool's filament speed limit when `limit_flow`.
    float limited_feedrate(float f, float e, float length, bool limit_flow) const;
    void append_number_comment(float value);

    const std::vector<TowerFilamentParams>& filaments_;
    Vec2f start_ = Vec2f::Zero();
    Vec2f position_ = Vec2f(FLT_MAX, FLT_MAX);
    std::vector<Vec2f> wipe_;
    float feedrate_ = 0;
    uint32_t tool_ = 0;
    float layer_height_;
    float flow_ = 0;
    std::string text_;
    std::vector<BlockExtrusion> extrusions_;
    float elapsed_ = 0;
    float angle_ = 0;
    // cos and sin of angle_, computed once per set_start.
    double cos_angle_ = 1;
    double sin_angle_ = 0;
    float depth_offset_ = 0;
    float width_ = 0;
    float depth_ = 0;
    float used_length_ = 0;
    bool stream_numbers_;
    bool suppress_preview_ = false;
    bool drop_bare_moves_ = false;
    bool discard_text_ = false;
};

} // namespace Plyvex
