/*
 * Turns moves given in the tower's own frame into turned G-code text and, in the same pass,
 * gathers preview segments, time and filament length. Extrusions and travels both end in move(),
 * the one place that adds to those records; set_feedrate() and feed_e() write lines and leave them
 * alone. set_start() has to precede the first move, because transformed() needs the size and angle
 * it stores. move_into() ends the sequence by emptying the writer into a block.
 */
#include "engine/multimaterial/TowerGCodeWriter.hpp"

#include "engine/slicing/ExtrusionRole.hpp"
#include "engine/utils/Exception.hpp"

#include <charconv>
#include <cmath>
#include <utility>

namespace Plyvex {

namespace {

TowerTagSource& installed_tower_tags() {
    static TowerTagSource source;
    return source;
}

// Filament cross-section times this, over the layer height, is the width a
// flat extrusion adds beyond its rectangle: 1 - pi/4 in single precision.
constexpr float tower_round_edge = 0.21460183f;

} // namespace

void set_tower_tag_source(TowerTagSource source) {
    installed_tower_tags() = std::move(source);
}

std::string_view tower_tag(TowerTag tag) {
    const TowerTagSource& source = installed_tower_tags();
    if (!source)
        throw RuntimeError("The purge tower's G-code tags are not available in this build "
                           "(no tag source installed)");
    return source(tag);
}

// A finite float with six decimals fits the 64 characters, as the largest has 39 digits before the
// point; a much larger double runs out of room and throws.
void append_fixed(std::string& out, double value, int decimals) {
    char buffer[64];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        throw InvalidArgument("Tower coordinate " + std::to_string(value) +
                              " does not fit a G-code number");
    out.append(buffer, r.ptr);
}

// Fails with tower_tag()'s error when no tag source is installed, so the source has to come first.
TowerGCodeWriter::TowerGCodeWriter(float layer_height, float line_width,
                                   const std::vector<TowerFilamentParams>& filaments,
                                   bool stream_numbers)
    : filaments_(filaments), layer_height_(layer_height), stream_numbers_(stream_numbers) {
    text_.reserve(4096);
    height_comment(layer_height);
    text_ += ';';
    text_ += tower_tag(TowerTag::Role);
    text_ += extrusion_role_name(ExtrusionRole::PrimeTower);
    text_ += '\n';
    width_comment(line_width);
}

// For 0.2 the stream form writes 0.2 and the other writes 0.200000.
void TowerGCodeWriter::append_number_comment(float value) {
    if (stream_numbers_) {
        char buffer[32];
        const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, double(value),
                                                     std::chars_format::general, 6);
        text_.append(buffer, r.ptr);
    } else {
        append_fixed(text_, double(value), 6);
    }
    text_ += '\n';
}

TowerGCodeWriter& TowerGCodeWriter::width_comment(float w) {
    if (discard_text_)
        return *this;
    text_ += ';';
    text_ += tower_tag(TowerTag::Width);
    append_number_comment(w);
    return *this;
}

TowerGCodeWriter& TowerGCodeWriter::height_comment(float h) {
    if (discard_text_)
        return *this;
    text_ += ';';
    text_ += tower_tag(TowerTag::Height);
    append_number_comment(h);
    return *this;
}

TowerGCodeWriter& TowerGCodeWriter::comment_value(std::string_view text, long long n) {
    if (discard_text_)
        return *this;
    text_ += ';';
    text_ += text;
    text_ += std::to_string(n);
    text_ += '\n';
    return *this;
}

TowerGCodeWriter& TowerGCodeWriter::speed_factor(int percent) {
    if (discard_text_)
        return *this;
    text_ += "M220 S";
    text_ += std::to_string(percent);
    text_ += '\n';
    return *this;
}

TowerGCodeWriter& TowerGCodeWriter::set_start(const Vec2f& point, float width, float depth,
                                              float angle) {
    angle_ = angle;
    const double theta = double(angle * 0.017453292f);
    cos_angle_ = std::cos(theta);
    sin_angle_ = std::sin(theta);
    width_ = width;
    depth_ = depth;
    // The size and angle set above feed this transform; computed earlier, it would use the
    // previous ones. position_ stays in the tower's frame while start_ is already turned.
    start_ = transformed(point);
    position_ = point;
    return *this;
}

// Shifts the point by the depth offset and turns it about the middle of the tower. For a width of
// 60, a depth of 20, no offset and a quarter turn, the point (0, 0) is (-30, -10) from the middle
// and lands on (40, -20).
Vec2f TowerGCodeWriter::transformed(const Vec2f& point) const {
    const float a = point.x() - width_ * 0.5f;
    const float b = depth_offset_ - depth_ * 0.5f + point.y();
    return Vec2f(float(double(a) * cos_angle_ - double(b) * sin_angle_) + width_ * 0.5f,
                 float(double(a) * sin_angle_ + double(b) * cos_angle_) + depth_ * 0.5f);
}

void TowerGCodeWriter::append_f_word(float f) {
    text_ += " F";
    text_ += std::to_string(static_cast<long long>(std::floor(double(f) + 0.5)));
}

float TowerGCodeWriter::limited_feedrate(float f, float e, float length, bool limit_flow) const {
    // A tool outside the filament list has no known limit.
    if (limit_flow && tool_ < filaments_.size()) {
        // Filament speed is the fed length over the move's time in seconds: 2 mm over a 20 mm move
        // at 6000 mm/min takes 0.2 s, so 10 mm/s, and a limit of 5 halves f to 3000. A call that
        // only changes the feedrate computes 0/0, and the NaN ratio fails the test, leaving f as
        // it was.
        const float speed = e / (length / f * 60.f);
        const float ratio = speed / filaments_[tool_].max_feed_e;
        if (ratio > 1.f)
            f /= ratio;
    }
    return f;
}

TowerGCodeWriter& TowerGCodeWriter::move(float x, float y, float e, float f, bool count_filament,
                                         bool limit_flow) {
    if (x == position_.x() && y == position_.y() && e == 0.f && (f == 0.f || f == feedrate_))
        return *this;
    const float dx = x - position_.x();
    const float dy = y - position_.y();
    const float d = std::sqrt(dx * dx + dy * dy);
    if (count_filament)
        used_length_ += e;
    const Vec2f rc = transformed(position_);
    const Vec2f rt = transformed(Vec2f(x, y));
    if (e > 0.f && d > 0.f && !suppress_preview_) {
        const float area = filaments_.empty() ? 0.f : filaments_.front().cross_section;
        // The fed volume spread over length and layer height gives the width of a rectangle, and
        // the round edges add a little: 0.5 mm of a 2.4 mm² filament over 10 mm at height 0.2
        // gives 0.6 + 0.043.
        const float width = e * area / (d * layer_height_) + layer_height_ * tower_round_edge;
        // A zero-width point opens a new chain whenever the previous segment did not end where
        // this one begins.
        if (extrusions_.empty() || extrusions_.back().x != rc.x() || extrusions_.back().y != rc.y())
            extrusions_.push_back(BlockExtrusion{rc.x(), rc.y(), 0.f, tool_});
        extrusions_.push_back(BlockExtrusion{rt.x(), rt.y(), width, tool_});
    }
    const float length = d > 0.f ? d : std::fabs(e);
    // feedrate_ holds the capped value, so asking again for the uncapped one counts as new and is
    // capped for that move's own flow; an f of 0 keeps the current feedrate.
    const bool new_feedrate = f != 0.f && f != feedrate_;
    if (new_feedrate)
        f = limited_feedrate(f, e, length, limit_flow);
    if (!discard_text_)
        append_move_line(rc, rt, e, new_feedrate, f);
    if (new_feedrate)
        feedrate_ = f;
    position_ = Vec2f(x, y);
    // Moves before the first F word have no known speed: they add no time.
    if (feedrate_ != 0.f)
        elapsed_ += length / feedrate_ * 60.f;
    return *this;
}

void TowerGCodeWriter::append_move_line(const Vec2f& from, const Vec2f& to, float e, bool with_f,
                                        float f) {
    const size_t line_start = text_.size();
    text_ += "G1";
    // Only axes that change after the turn are written; a move along the tower's x can need both.
    if (std::fabs(to.x() - from.x()) > 0.0001f) {
        text_ += " X";
        append_fixed(text_, double(to.x()), 3);
    }
    if (std::fabs(to.y() - from.y()) > 0.0001f) {
        text_ += " Y";
        append_fixed(text_, double(to.y()), 3);
    }
    if (e != 0.f) {
        text_ += " E";
        append_fixed(text_, double(e), 4);
    }
    if (with_f)
        append_f_word(f);
    if (drop_bare_moves_ && text_.size() == line_start + 2)
        text_.resize(line_start);
    else
        text_ += '\n';
}

// flow_ is filament per millimetre of path, so 20 mm at 0.04 feeds 0.8 mm.
TowerGCodeWriter& TowerGCodeWriter::extrude(float x, float y, float f) {
    const float dx = x - position_.x();
    const float dy = y - position_.y();
    return move(x, y, std::sqrt(dx * dx + dy * dy) * flow_, f, true);
}

TowerGCodeWriter& TowerGCodeWriter::travel(float x, float y, float f) {
    return move(x, y, 0.f, f, false);
}

TowerGCodeWriter& TowerGCodeWriter::set_feedrate(float f) {
    if (f == feedrate_)
        return *this;
    if (!discard_text_) {
        text_ += "G1";
        append_f_word(f);
        text_ += '\n';
    }
    feedrate_ = f;
    return *this;
}

TowerGCodeWriter& TowerGCodeWriter::feed_e(float e, float f) {
    const bool new_f = f != 0.f && f != feedrate_;
    if (!discard_text_ && (e != 0.f || new_f)) {
        text_ += "G1";
        if (e != 0.f) {
            text_ += " E";
            append_fixed(text_, double(e), 4);
        }
        if (new_f)
            append_f_word(f);
        text_ += '\n';
    }
    if (new_f)
        feedrate_ = f;
    return *this;
}

TowerGCodeWriter& TowerGCodeWriter::rectangle(const TowerBox& box, float f) {
    const float w = box.upper_right.x() - box.upper_left.x();
    const float h = box.upper_right.y() - box.lower_right.y();
    const Vec2f corners[4] = {box.lower_left, Vec2f(box.lower_left.x() + w, box.lower_left.y()),
                              Vec2f(box.lower_left.x() + w, box.lower_left.y() + h),
                              Vec2f(box.lower_left.x(), box.lower_left.y() + h)};
    // Picks the corner by quadrant: in a 10 by 10 box at the origin a head at (8, 3) is right and
    // low, so it starts at corner 1, and the fourth side closes back there.
    const bool right = x() - box.lower_left.x() > corners[1].x() - x();
    const bool up = y() - box.lower_left.y() > corners[2].y() - y();
    const int start = up ? (right ? 2 : 3) : (right ? 1 : 0);
    travel(corners[start].x(), y());
    travel(corners[start].x(), corners[start].y());
    for (int i = 1; i <= 4; ++i)
        extrude(corners[(start + i) % 4], f);
    return *this;
}

// The used length is not handed over; it has to be read with take_used_length().
void TowerGCodeWriter::move_into(ToolChangeBlock& block) {
    block.gcode = std::move(text_);
    block.preview_extrusions = std::move(extrusions_);
    block.wipe_path = std::move(wipe_);
    block.start_pos = start_;
    block.end_pos = transformed(position_);
    block.duration = elapsed_;
}

} // namespace Plyvex
