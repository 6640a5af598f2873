#pragma once

// Variable-width walls of one outline: the outline repaired for the
// skeleton, the beading chain built from the settings, the skeleton's line
// pieces stitched into lines and loops, short odd lines dropped, the inner
// contour left for infill extracted and every line simplified. One generator
// per outline, used by one thread; generation runs once, on first request.

#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/walls/arachne/ExtrusionLine.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex::Arachne {

struct WallParams {
    // Narrowest bead emitted, mm.
    float min_bead_width = 0.f;
    // Thinnest wall that still gets a bead, mm.
    float min_feature_size = 0.f;
    // Short open odd lines are measured against this multiple of their
    // narrowest width.
    float min_length_factor = 0.5f;
    // Length over which a bead count changes, mm.
    float wall_transition_length = 0.f;
    // Degrees.
    float wall_transition_angle = 0.f;
    // Allowed width deviation when transitions are filtered, mm.
    float wall_transition_filter_deviation = 0.f;
    // Beads around the middle that share excess width.
    int32_t wall_distribution_count = 1;
    // Short odd lines are measured against half their narrowest width.
    bool half_width_line_limit = false;
};

// The settings of layer layer_index; percentages are of the smallest nozzle.
// Throws InvalidArgument when no nozzle diameter is set.
WallParams wall_params_from_config(int32_t layer_index, const PrintObjectConfig& object,
                                   const PrintConfig& print);

class WallToolPaths {
public:
    // outline must outlive the generator. Widths and inset in units, the
    // layer height in mm.
    WallToolPaths(const Polygons& outline, int32_t outer_bead_width, int32_t inner_bead_width,
                  uint64_t wall_count, int32_t outer_inset, double layer_height,
                  const WallParams& settings);

    // Lines per wall index, wall 0 first; every line has two junctions or more.
    const std::vector<VariableWidthLines>& toolpaths();
    // The area left inside the walls; the outline itself without walls.
    const Polygons& innerContour();

    // Pairs (before, after) of lines of adjacent walls that touch: the
    // printing order the wall sequence asks for. No duplicates; the pairs
    // follow the lower line of each and its junctions.
    static std::vector<std::pair<const ExtrusionLine*, const ExtrusionLine*>>
    getRegionOrder(const std::vector<const ExtrusionLine*>& lines, bool outer_to_inner);

    // Where an odd and an even bead count turn into the next count, from the
    // narrowest bead and the outer and inner widths (mm), each clamped to
    // [0.01, 0.99].
    static std::pair<double, double> splitRatios(double min_bead_width, double outer_width,
                                                 double inner_width);
    // Beads the chain may lay: two per wall.
    static int32_t maxBeadCount(uint64_t wall_count);

    // Stitches each wall's pieces into lines and loops; loops whose ends lie
    // nearer than inner_bead_width - 1 are closed by repeating the first
    // junction.
    static void joinWallLines(std::vector<VariableWidthLines>& walls, int32_t inner_bead_width);

private:
    // The walls, from the memo of repeated outlines or built here.
    void generate();
    // The outline repaired for the skeleton; empty when nothing is left.
    Polygons preparedOutline() const;
    void buildToolpaths(const Polygons& prepared);
    void dropShortOddLines();
    void extractInnerContour();

    const Polygons& m_outline;
    int32_t m_outer_bead_width;
    int32_t m_inner_bead_width;
    uint64_t m_wall_count;
    int32_t m_outer_inset;
    double m_layer_height;
    int32_t m_min_feature_size;
    int32_t m_min_bead_width;
    double m_min_area_side;
    int32_t m_filter_deviation;
    bool m_generated = false;
    std::vector<VariableWidthLines> m_lines;
    Polygons m_inner_contour;
    WallParams m_settings;
};

} // namespace Plyvex::Arachne
