#include "engine/gcode/SpiralModeSmoother.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/geometry/SegmentGrid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plyvex {

namespace {

bool is_spiral_g1(const GCodeReader::GCodeLine& line) {
    return line.command() == "G1";
}

bool is_spiral_move(const GCodeReader::GCodeLine& line) {
    const std::string_view command = line.command();
    return command == "G1" || command == "G2" || command == "G3";
}

bool spiral_line_extrudes(const GCodeReader::GCodeLine& line, const GCodeReader& reader) {
    return is_spiral_move(line) && line.has(GCodeAxis::E) &&
           line.value(GCodeAxis::E) > reader.position(GCodeAxis::E);
}

bool spiral_line_retracts(const GCodeReader::GCodeLine& line, const GCodeReader& reader) {
    return is_spiral_move(line) && line.has(GCodeAxis::E) &&
           line.value(GCodeAxis::E) < reader.position(GCodeAxis::E);
}

float spiral_line_xy_length(const GCodeReader::GCodeLine& line, const GCodeReader& reader) {
    const float dx =
        line.has(GCodeAxis::X) ? line.value(GCodeAxis::X) - reader.position(GCodeAxis::X) : 0.f;
    const float dy =
        line.has(GCodeAxis::Y) ? line.value(GCodeAxis::Y) - reader.position(GCodeAxis::Y) : 0.f;
    return std::sqrt(dx * dx + dy * dy);
}

// The point of segment a-b nearest to p and its distance.
double nearest_on_segment(const Vec2f& p, const Vec2f& a, const Vec2f& b, Vec2f& q) {
    const double ax = a.x(), ay = a.y();
    const double abx = double(b.x()) - ax, aby = double(b.y()) - ay;
    const double apx = double(p.x()) - ax, apy = double(p.y()) - ay;
    const double length2 = abx * abx + aby * aby;
    const double t = length2 > 0 ? std::clamp((apx * abx + apy * aby) / length2, 0.0, 1.0) : 0.0;
    const double qx = ax + t * abx, qy = ay + t * aby;
    q = Vec2f(float(qx), float(qy));
    const double dx = double(p.x()) - qx, dy = double(p.y()) - qy;
    return std::sqrt(dx * dx + dy * dy);
}

void append_line(std::string& out, const std::string& line) {
    out += line;
    out += '\n';
}

constexpr double spiral_scale = 1e6; // scaled units per mm

Point spiral_scaled(const Vec2f& p) {
    const auto clamp_coordinate = [](double v) {
        return int32_t(std::clamp(std::llround(v * spiral_scale), -2000000000ll, 2000000000ll));
    };
    return {clamp_coordinate(p.x()), clamp_coordinate(p.y())};
}

} // namespace

PathNearestPoint nearest_point_on_path(const Vec2f& p, const std::vector<Vec2f>& path) {
    PathNearestPoint result;
    double best = std::numeric_limits<double>::max();
    for (size_t i = 1; i < path.size(); ++i) {
        Vec2f q;
        const double distance = nearest_on_segment(p, path[i - 1], path[i], q);
        if (distance < best) {
            best = distance;
            result.point = q;
        }
    }
    result.found = best < std::numeric_limits<double>::max();
    result.distance = best;
    return result;
}

// The path's segments in a grid whose cells are at least `within` wide, so a query looks
// at the few segments that may lie closer than that.
struct NearPathIndex::Grid {
    SegmentGrid grid;
    // Half-width of the square of cells a query looks at, scaled.
    int64_t reach = 0;
};

NearPathIndex::NearPathIndex(const std::vector<Vec2f>& path, float within)
    : path_(path), within_(within) {
    if (path.size() < 2 || !(within > 0))
        return;
    Points scaled;
    scaled.reserve(path.size());
    Vec2f low = path.front(), high = low;
    for (const Vec2f& p : path) {
        scaled.push_back(spiral_scaled(p));
        low = low.cwiseMin(p);
        high = high.cwiseMax(p);
    }
    // Cells at least as wide as the limit, and never more than 2048 a side.
    const float extent = (high - low).maxCoeff();
    const double cell = std::max<double>({within, extent / 2048.0, 0.01});
    grid_ = std::make_unique<Grid>();
    grid_->grid.build_from_point_lists({scaled}, int32_t(std::ceil(cell * spiral_scale)), false);
    // The limit and a margin for the rounding of the scaled points.
    grid_->reach = int64_t(std::ceil((double(within) + 0.001) * spiral_scale));
}

NearPathIndex::~NearPathIndex() = default;

PathNearestPoint NearPathIndex::nearest(const Vec2f& p) const {
    PathNearestPoint result;
    if (!grid_)
        return result;
    const SegmentGrid& grid = grid_->grid;
    const Point s = spiral_scaled(p);
    const int64_t r = grid.resolution(), reach = grid_->reach;
    const int64_t px = int64_t(s.x) - grid.box().min.x, py = int64_t(s.y) - grid.box().min.y;
    if (px + reach < 0 || py + reach < 0)
        return result;
    const int64_t col_lo = std::max<int64_t>(0, px - reach) / r;
    const int64_t col_hi = std::min<int64_t>((px + reach) / r, int64_t(grid.columns()) - 1);
    const int64_t row_lo = std::max<int64_t>(0, py - reach) / r;
    const int64_t row_hi = std::min<int64_t>((py + reach) / r, int64_t(grid.rows()) - 1);
    double best = std::numeric_limits<double>::max();
    size_t best_segment = 0;
    const auto scan_cell = [&](int64_t row, int64_t col) {
        for (const auto& [contour, segment] : grid.cell_entries(uint64_t(row), uint64_t(col))) {
            // The closing segment of the grid's contour is not part of the open chain.
            if (segment + 1 >= path_.size())
                continue;
            Vec2f q;
            const double distance = nearest_on_segment(p, path_[segment], path_[segment + 1], q);
            // The first segment of the chain wins a tie, as in a scan along it.
            if (distance < best || (distance == best && segment < best_segment)) {
                best = distance;
                best_segment = segment;
                result.point = q;
            }
        }
    };
    // The point's own cell first; then only the cells that may hold something nearer than
    // the best found (with a margin for the rounding of the scaled points).
    const int64_t own_col = std::clamp<int64_t>(px / r, col_lo, col_hi);
    const int64_t own_row = std::clamp<int64_t>(py / r, row_lo, row_hi);
    scan_cell(own_row, own_col);
    for (int64_t row = row_lo; row <= row_hi; ++row)
        for (int64_t col = col_lo; col <= col_hi; ++col) {
            if (row == own_row && col == own_col)
                continue;
            const double gap_x = double(std::max<int64_t>({0, col * r - px, px - (col + 1) * r}));
            const double gap_y = double(std::max<int64_t>({0, row * r - py, py - (row + 1) * r}));
            if (std::sqrt(gap_x * gap_x + gap_y * gap_y) / spiral_scale > best + 0.001)
                continue;
            scan_cell(row, col);
        }
    result.found = double(within_) > best;
    result.distance = best;
    return result;
}

SpiralModeSmoother::SpiralModeSmoother(const PrintConfig& config)
    : relative_e_(config.use_relative_e_distances.value), smooth_(config.spiral_mode_smooth.value) {
    reader_.take_config(static_cast<const GCodeConfig&>(config));
    reader_.set_position(GCodeAxis::Z, float(config.z_offset.value));
}

std::string SpiralModeSmoother::process_layer(std::string_view text, bool last_layer) {
    if (!enabled) {
        reader_.parse_text(text, [](GCodeReader&, const GCodeReader::GCodeLine&) {});
        return std::string(text);
    }
    // Measure on a copy of the reader: the XY length extruded, the height climbed and the
    // height the layer starts from.
    GCodeReader probe = reader_;
    float total = 0, height = 0, z = 0;
    bool z_set = false;
    probe.parse_text(text, [&](GCodeReader& reader, const GCodeReader::GCodeLine& line) {
        if (!is_spiral_g1(line))
            return;
        if (spiral_line_extrudes(line, reader)) {
            total += spiral_line_xy_length(line, reader);
        } else if (line.has(GCodeAxis::Z)) {
            height += line.value(GCodeAxis::Z) - reader.position(GCodeAxis::Z);
            if (!z_set) {
                z = line.value(GCodeAxis::Z);
                z_set = true;
            }
        }
    });
    // A layer without a Z move stays at the height it starts from, never at 0.
    start_z_ = z_set ? z - height : reader_.position(GCodeAxis::Z);
    total_length_ = total;
    height_ = height;

    output_.clear();
    ramp_down_.clear();
    current_path_.clear();
    length_so_far_ = 0;
    transition_in_ = transition && relative_e_;
    transition_out_ = last_layer && relative_e_;
    last_point_ =
        previous_path_ && !previous_path_->empty() ? previous_path_->back() : Vec2f::Zero();
    previous_index_.reset();
    if (smooth_ && previous_path_)
        previous_index_.emplace(*previous_path_, max_xy_smoothing_);
    reader_.parse_text(text, [this](GCodeReader& reader, const GCodeReader::GCodeLine& line) {
        rewrite_line(reader, line);
    });
    previous_index_.reset();
    previous_path_ = std::move(current_path_);
    current_path_ = {};
    std::string out = std::move(output_);
    out += ramp_down_;
    output_.clear();
    return out;
}

void SpiralModeSmoother::rewrite_line(const GCodeReader& reader,
                                      const GCodeReader::GCodeLine& line) {
    if (!is_spiral_g1(line)) {
        append_line(output_, line.raw());
        // The ramp-down repeats the loop, not the layer change before it: its tags and
        // custom G-code would count and run twice.
        if (transition_out_ && length_so_far_ > 0)
            append_line(ramp_down_, line.raw());
        return;
    }
    const bool extrudes = spiral_line_extrudes(line, reader);
    const float d = spiral_line_xy_length(line, reader);
    if (spiral_line_retracts(line, reader) || (extrudes && d < 0.0001f))
        return;
    // A copy the buffer of which lives on from line to line.
    GCodeReader::GCodeLine& out = edited_;
    out = line;
    if (line.has(GCodeAxis::Z)) {
        out.rewrite_word(GCodeAxis::Z, start_z_, 3);
        append_line(output_, out.raw());
        return;
    }
    if (!line.has(GCodeAxis::X) && !line.has(GCodeAxis::Y)) {
        append_line(output_, line.raw());
        if (transition_out_)
            append_line(ramp_down_, line.raw());
        return;
    }
    // Travels and wipes.
    if (d == 0 || !extrudes)
        return;
    length_so_far_ += d;
    const float f = length_so_far_ / total_length_;
    const float e = line.value(GCodeAxis::E);
    if (transition_in_) {
        out.rewrite_word(GCodeAxis::E, f * e, 5);
    } else if (transition_out_) {
        GCodeReader::GCodeLine& ramp = ramp_line_;
        ramp = line;
        ramp.rewrite_word(GCodeAxis::E, (1 - f) * e, 5);
        append_line(ramp_down_, ramp.raw());
    }
    out.rewrite_word(GCodeAxis::Z, start_z_ + f * height_, 3);
    if (smooth_) {
        const Vec2f point(
            line.has(GCodeAxis::X) ? line.value(GCodeAxis::X) : reader.position(GCodeAxis::X),
            line.has(GCodeAxis::Y) ? line.value(GCodeAxis::Y) : reader.position(GCodeAxis::Y));
        current_path_.push_back(point);
        if (previous_index_) {
            if (const PathNearestPoint nearest = previous_index_->nearest(point); nearest.found) {
                const Vec2f target = nearest.point * (1 - f) + point * f;
                out.rewrite_word(GCodeAxis::X, target.x(), 3);
                out.rewrite_word(GCodeAxis::Y, target.y(), 3);
                // The E of a move is its own only with relative E; an absolute E is the
                // running total, which a share of it would send backwards.
                if (relative_e_)
                    out.rewrite_word(GCodeAxis::E,
                                     out.value(GCodeAxis::E) * (target - last_point_).norm() / d,
                                     5);
                last_point_ = target;
            } else {
                last_point_ = point;
            }
        }
    }
    append_line(output_, out.raw());
}

} // namespace Plyvex
