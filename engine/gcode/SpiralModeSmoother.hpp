#pragma once

// The spiral stage of the layer pipeline: in spiral mode an object prints as one continuous
// wall, so each spiral layer's Z climbs from the layer below to its own height in
// proportion to the XY distance extruded, its travels and retractions go, the extrusion
// ramps up on the first spiral layer and down after the last (relative E only), and with
// smoothing each point is pulled towards the previous layer's path. Other layers pass
// unchanged, but through the reader, which keeps the tool position.

#include "engine/gcode/GCodeReader.hpp"
#include "engine/geometry/Vec.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Plyvex {

class PrintConfig;

// The point of the open chain `path` nearest to `p`: the first segment wins ties; nothing
// for fewer than two points. Distances in double precision.
struct PathNearestPoint {
    bool found = false;
    Vec2f point = Vec2f::Zero();
    double distance = 0;
};
PathNearestPoint nearest_point_on_path(const Vec2f& p, const std::vector<Vec2f>& path);

// The same search limited to points closer than `within` (mm), through a grid of the
// path's segments: found exactly when nearest_point_on_path finds a point closer than
// `within`, and then the same point. Keeps a reference to `path`.
class NearPathIndex {
public:
    NearPathIndex(const std::vector<Vec2f>& path, float within);
    ~NearPathIndex();
    PathNearestPoint nearest(const Vec2f& p) const;

private:
    struct Grid;
    const std::vector<Vec2f>& path_;
    float within_ = 0;
    std::unique_ptr<Grid> grid_;
};

class SpiralModeSmoother {
public:
    // Takes the G-code options, "z_offset" as the reader's start Z and "spiral_mode_smooth".
    explicit SpiralModeSmoother(const PrintConfig& config);

    // mm; a point further than this from the previous path is not pulled.
    void set_max_xy_smoothing(float limit) { max_xy_smoothing_ = limit; }

    // The layer's text rewritten when `enabled`, else unchanged. `last_layer`: the last
    // layer of the export.
    std::string process_layer(std::string_view text, bool last_layer);

    // The layer being processed is a spiral layer; the first one after others.
    bool enabled = false;
    bool transition = false;

private:
    void rewrite_line(const GCodeReader& reader, const GCodeReader::GCodeLine& line);

    bool relative_e_ = false;
    bool smooth_ = false;
    float max_xy_smoothing_ = 0;
    GCodeReader reader_;
    // Unsmoothed XY points of the extruding moves of the last spiral layer, none before it.
    std::optional<std::vector<Vec2f>> previous_path_;
    // Over the previous path, while a layer is rewritten with smoothing.
    std::optional<NearPathIndex> previous_index_;

    // State of one layer's rewrite.
    std::string output_;
    std::string ramp_down_;
    std::vector<Vec2f> current_path_;
    float total_length_ = 0;
    float height_ = 0;
    float start_z_ = 0;
    float length_so_far_ = 0;
    bool transition_in_ = false;
    bool transition_out_ = false;
    Vec2f last_point_ = Vec2f::Zero();
    GCodeReader::GCodeLine edited_;
    GCodeReader::GCodeLine ramp_line_;
};

} // namespace Plyvex
