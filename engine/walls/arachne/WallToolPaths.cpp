/*
 * Computes the walls of an outline on first demand and keeps them with the contour left inside.
 * The outline is repaired, turned into wall lines through a skeleton and a beading strategy, and
 * the lines are then joined, filtered and simplified; a shared memo can stand in for the repair
 * and for the building. Lines of zero width travel with the real walls until they are taken out as
 * the inner contour. A separate step finds which lines must be printed before which, from the
 * distance between their junctions.
 */
#include "engine/walls/arachne/WallToolPaths.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/Flow.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/walls/arachne/BeadingStrategyFactory.hpp"
#include "engine/walls/arachne/CellGrid.hpp"
#include "engine/walls/arachne/OutlineRepair.hpp"
#include "engine/walls/arachne/PolylineJoiner.hpp"
#include "engine/walls/arachne/SkeletalTrapezoidation.hpp"
#include "engine/walls/arachne/WallToolPathsMemo.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>

namespace Plyvex::Arachne {

namespace {

// One unit is a millionth of a millimetre, so 0.1 mm gives about 100000. The fraction is cut off,
// and lengths beyond some 2147 mm do not fit.
int32_t to_units(float mm) {
    return int32_t(mm / 0.000001f);
}

// Fewer than three points enclose no area.
void drop_degenerate(Polygons& polygons) {
    std::erase_if(polygons, [](const Polygon& p) { return p.points.size() < 3; });
}

void drop_short_lines(VariableWidthLines& lines) {
    std::erase_if(lines, [](const ExtrusionLine& l) { return l.junctions.size() < 2; });
}

// A junction as the region order reads it: half the size of the junction
// with its line index, so that the grid's cells hold more of them.
struct LineLoc {
    Point point;
    int32_t width = 0;
    uint32_t line = 0;
};

struct LineLocPoint {
    Point operator()(const LineLoc& l) const { return l.point; }
};

} // namespace

// Turns the settings into lengths in millimetres. Most are percentages of the smallest nozzle
// diameter, and where such a setting is zero the default of WallParams stays in place.
WallParams wall_params_from_config(int32_t layer_index, const PrintObjectConfig& object,
                                   const PrintConfig& print) {
    const std::vector<double>& nozzles = print.nozzle_diameter.values;
    // Checked first, because the minimum of an empty list could not be read.
    if (nozzles.empty())
        throw InvalidArgument("No nozzle diameter is set: variable-width walls cannot be sized");
    const double nozzle = *std::min_element(nozzles.begin(), nozzles.end());
    // With a nozzle of 0.4 mm a value of 25 becomes 0.1 mm.
    auto percent = [nozzle](double value) { return float(value * 0.01 * nozzle); };
    WallParams p;
    if (object.min_feature_size.value != 0)
        p.min_feature_size = percent(object.min_feature_size.value);
    // A plain factor and not a percentage; zero stands for 0.5.
    p.min_length_factor =
        object.min_length_factor.value != 0 ? float(object.min_length_factor.value) : 0.5f;
    // The first layer has its own minimum width, so parameters made for layer 0 should not be used
    // for the layers above.
    const double bead =
        layer_index == 0 ? object.initial_layer_min_bead_width.value : object.min_bead_width.value;
    if (bead != 0)
        p.min_bead_width = percent(bead);
    if (object.wall_transition_filter_deviation.value != 0)
        p.wall_transition_filter_deviation = percent(object.wall_transition_filter_deviation.value);
    if (object.wall_transition_length.value != 0)
        p.wall_transition_length = percent(object.wall_transition_length.value);
    // Angle and distribution count are taken as they are, zero included.
    p.wall_transition_angle = float(object.wall_transition_angle.value);
    p.wall_distribution_count = object.wall_distribution_count.value;
    p.half_width_line_limit = false;
    return p;
}

// Only stores the inputs and converts lengths to units. The walls are made by the first call that
// asks for them.
WallToolPaths::WallToolPaths(const Polygons& outline, int32_t outer_bead_width,
                             int32_t inner_bead_width, uint64_t wall_count, int32_t outer_inset,
                             double layer_height, const WallParams& settings)
    : m_outline(outline), m_outer_bead_width(outer_bead_width),
      m_inner_bead_width(inner_bead_width), m_wall_count(wall_count), m_outer_inset(outer_inset),
      m_layer_height(layer_height), m_min_feature_size(to_units(settings.min_feature_size)),
      m_min_bead_width(to_units(settings.min_bead_width)),
      m_min_area_side(double(outer_bead_width) * 0.5),
      m_filter_deviation(to_units(settings.wall_transition_filter_deviation)),
      m_settings(settings) {}

const std::vector<VariableWidthLines>& WallToolPaths::toolpaths() {
    if (!m_generated)
        generate();
    return m_lines;
}

// Without walls the whole outline is the inner area, and it is returned as given, without repair.
const Polygons& WallToolPaths::innerContour() {
    if (m_wall_count == 0)
        return m_outline;
    if (!m_generated)
        generate();
    return m_inner_contour;
}

// A setting added to WallParams must join the memo's key below.
static_assert(sizeof(WallParams) == 32);

// Fills the lines and the inner contour, from the memo if it knows the outline and the settings,
// otherwise by repairing and building.
void WallToolPaths::generate() {
    m_generated = true;
    if (m_wall_count == 0)
        return;
    // Floats enter the key by their bit pattern, so two settings match only when they are exactly
    // the same.
    const auto bits = [](float f) { return uint64_t(std::bit_cast<uint32_t>(f)); };
    // Goes through 32 unsigned bits, so that a negative value fills only the lower half of the
    // word: -1 becomes 4294967295.
    const auto word = [](int32_t i) { return uint64_t(uint32_t(i)); };
    // Everything the walls depend on besides the outline; the members
    // derived in the constructor follow from these. The last word tells an
    // outline as sliced from a repaired one, which may look alike but give
    // other walls.
    const std::vector<uint64_t> settings = {word(m_outer_bead_width),
                                            word(m_inner_bead_width),
                                            m_wall_count,
                                            word(m_outer_inset),
                                            std::bit_cast<uint64_t>(m_layer_height),
                                            bits(m_settings.min_bead_width),
                                            bits(m_settings.min_feature_size),
                                            bits(m_settings.min_length_factor),
                                            bits(m_settings.wall_transition_length),
                                            bits(m_settings.wall_transition_angle),
                                            bits(m_settings.wall_transition_filter_deviation),
                                            word(m_settings.wall_distribution_count),
                                            uint64_t(m_settings.half_width_line_limit),
                                            0};
    std::vector<uint64_t> repaired_settings = settings;
    repaired_settings.back() = 1;
    // Keyed first by the outline as given: the layers of a prism slice to the
    // same outline, and the repair is then skipped too. Then by the repaired
    // outline: outlines that differ only in points along straight edges,
    // which the repair drops, still share their walls.
    WallToolPathsOutput output =
        WallToolPathsMemo::shared().find_or_compute(m_outline, settings, [&] {
            const Polygons prepared = preparedOutline();
            // An outline that the repair leaves empty has neither walls nor an inner contour, and
            // the skeleton is not built for it.
            if (prepared.empty())
                return WallToolPathsOutput{};
            return WallToolPathsMemo::shared().find_or_compute(prepared, repaired_settings, [&] {
                // This step is skipped when the memo has the answer. Whatever buildToolpaths()
                // leaves in a member other than these two would then be missing, so a new result
                // has to join WallToolPathsOutput.
                buildToolpaths(prepared);
                return WallToolPathsOutput{std::move(m_lines), std::move(m_inner_contour)};
            });
        });
    // The members were emptied by the move above, or never filled if the memo answered, so both
    // are set from the output in either case.
    m_lines = std::move(output.lines);
    m_inner_contour = std::move(output.inner_contour);
}

// Repairs the outline for the skeleton: offsets that close and open, simplification, two rounds
// against near contacts and reversals, and a final union. The result may be empty.
Polygons WallToolPaths::preparedOutline() const {
    // Close gaps and drop slivers narrower than about 0.025 mm.
    Polygons prepared =
        offset_polygons(offset_polygons(offset_polygons(m_outline, -12499.f), 24998.f), -12499.f);
    for (Polygon& p : prepared)
        simplifyPolygon(p, 250000000000, 625000000);
    drop_degenerate(prepared);
    pushApartNearContacts(12499, prepared);
    dropReversalVertices(prepared);
    for (Polygon& p : prepared)
        dropStraightVertices(p, 0.005);
    drop_degenerate(prepared);
    // Dropping vertices shifts edges, so contacts and reversals are treated once more on the
    // changed outline.
    pushApartNearContacts(12499, prepared);
    dropReversalVertices(prepared);
    // The limit is the square of half the outer bead width: a width of 400000 gives a side of
    // 200000 and an area of 40000000000 square units, or 0.04 mm².
    dropSmallAreas(prepared, m_min_area_side * m_min_area_side, false);
    prepared = clip_union(prepared);
    // Contours that turn the opposite way count negative, so the sum is the net area. If nothing
    // positive remains, the outline is treated as empty.
    double area = 0;
    for (const Polygon& p : prepared)
        area += p.signed_area();
    if (area <= 0)
        prepared.clear();
    return prepared;
}

// Builds the walls and brings them into final form. Joining comes first, as it marks the closed
// lines that the later steps ask for. The inner contour is taken before simplification and so
// keeps all its junctions.
void WallToolPaths::buildToolpaths(const Polygons& prepared) {
    const double angle = double(m_settings.wall_transition_angle * 3.1415927f / 180.f);
    // The bead widths are handed to Flow as spacings in millimetres, and the split ratios are
    // computed from the widths it returns for this layer height.
    const float outer_w =
        Flow::width_from_spacing(float(m_outer_bead_width * 0.000001), float(m_layer_height));
    const float inner_w =
        Flow::width_from_spacing(float(m_inner_bead_width * 0.000001), float(m_layer_height));
    const auto transition_length = int32_t(m_settings.wall_transition_length / 0.000001f);
    const auto [odd_split, even_add] =
        splitRatios(m_min_bead_width * 0.000001, double(outer_w), double(inner_w));

    BeadingChainParams chain;
    chain.outer_bead_width = m_outer_bead_width;
    chain.inner_bead_width = m_inner_bead_width;
    chain.transition_length = transition_length;
    chain.transition_angle = float(angle);
    chain.thin_walls = true;
    chain.min_output_width = m_min_bead_width;
    chain.min_input_width = m_min_feature_size;
    chain.odd_split_ratio = odd_split;
    chain.even_add_ratio = even_add;
    chain.max_bead_count = maxBeadCount(m_wall_count);
    chain.outer_wall_offset = m_outer_inset;
    chain.distribution_radius = m_settings.wall_distribution_count;
    chain.min_line_ratio = 0.5;
    const BeadingStrategyPtr strategy = make_beading_strategy(chain);
    {
        SkeletalTrapezoidation skeleton(prepared, *strategy, strategy->transitionAngle(), 800000,
                                        100000000, m_filter_deviation, transition_length);
        skeleton.generateWallLines(m_lines);
    }
    joinWallLines(m_lines, m_inner_bead_width);
    dropShortOddLines();
    extractInnerContour();
    for (VariableWidthLines& wall : m_lines) {
        for (ExtrusionLine& line : wall)
            line.simplify(250000000000, 625000000, 2000000);
        // Lines left with fewer than two junctions after simplification go as well.
        drop_short_lines(wall);
    }
    // From here on the position of a wall in m_lines need not equal its wall index; the index is
    // kept in each line.
    std::erase_if(m_lines, [](const VariableWidthLines& wall) { return wall.empty(); });
}

// Returns the ratio for splitting an odd bead and the one for adding an even bead, both held
// between 0.01 and 0.99. A minimum of 0.3 with widths of 0.4 gives 0.5 and 0.75; with a minimum of
// 0.1 the first would be -0.5 and becomes 0.01.
std::pair<double, double> WallToolPaths::splitRatios(double min_bead_width, double outer_width,
                                                     double inner_width) {
    auto clamp_ratio = [](double r) { return r > 0.99 ? 0.99 : (r < 0.01 ? 0.01 : r); };
    return {clamp_ratio(2 * min_bead_width / outer_width - 1),
            clamp_ratio(min_bead_width / inner_width)};
}

// Each wall runs along both sides of a part, so 3 walls allow 6 beads. From 1073741823 walls on
// the int32 maximum is returned, as doubling would soon leave the range.
int32_t WallToolPaths::maxBeadCount(uint64_t wall_count) {
    return wall_count < 1073741823 ? int32_t(2 * wall_count) : std::numeric_limits<int32_t>::max();
}

// Joins the pieces of each wall into longer lines and closed loops. A wall holds its open lines
// first and its loops after them.
void WallToolPaths::joinWallLines(std::vector<VariableWidthLines>& walls,
                                  int32_t inner_bead_width) {
    for (VariableWidthLines& wall : walls) {
        // Pieces of fewer than two junctions carry no path.
        drop_short_lines(wall);
        VariableWidthLines lines, loops;
        PolylineJoiner::join(wall, lines, loops, inner_bead_width - 1, 10000);
        wall = std::move(lines);
        for (ExtrusionLine& loop : loops) {
            if (loop.junctions.empty())
                continue;
            const Point first = loop.junctions.front().point;
            const Point last = loop.junctions.back().point;
            // Ends that differ but lie closer than the inner bead width less one unit are bridged
            // by repeating the first junction. If both ends coincide already, nothing is added.
            if (first != last && distance(first, last) < double(inner_bead_width - 1))
                loop.junctions.push_back(loop.junctions.front());
            loop.is_closed = true;
            wall.push_back(std::move(loop));
        }
    }
}

// Removes open odd lines that are too short for their own width; even lines and closed ones stay.
void WallToolPaths::dropShortOddLines() {
    for (VariableWidthLines& wall : m_lines) {
        for (size_t i = 0; i < wall.size();) {
            const ExtrusionLine& line = wall[i];
            if (!line.is_odd || line.is_closed) {
                ++i;
                continue;
            }
            // The narrowest junction sets the limit: 400000 units with a factor of 0.5 ask for a
            // length of 200000.
            int32_t narrowest = std::numeric_limits<int32_t>::max();
            for (const ExtrusionJunction& j : line.junctions)
                narrowest = std::min(narrowest, j.width);
            const auto limit =
                m_settings.half_width_line_limit
                    ? int64_t(narrowest / 2)
                    : int64_t(int32_t(float(narrowest) * m_settings.min_length_factor));
            bool long_enough = false;
            if (!line.junctions.empty()) {
                // The sum begins with the distance between the two ends and then follows the
                // junctions, so a straight line of 150000 units counts as 300000. Adding stops as
                // soon as the limit is reached.
                int64_t sum =
                    truncated_distance(line.junctions.back().point, line.junctions.front().point);
                long_enough = sum >= limit;
                for (size_t k = 1; !long_enough && k < line.junctions.size(); ++k) {
                    sum += truncated_distance(line.junctions[k - 1].point, line.junctions[k].point);
                    long_enough = sum >= limit;
                }
            }
            if (long_enough) {
                ++i;
                continue;
            }
            // The last line fills the gap, which changes the order within the wall. The index does
            // not move on, so that the line moved here is examined next.
            if (i + 1 != wall.size())
                wall[i] = std::move(wall.back());
            wall.pop_back();
        }
    }
}

// Separates the zero-width lines, which trace the edge of the inner area, from the walls to be
// printed, and turns them into the inner contour.
void WallToolPaths::extractInnerContour() {
    m_inner_contour.clear();
    std::vector<VariableWidthLines> kept;
    for (VariableWidthLines& wall : m_lines) {
        if (wall.empty())
            continue;
        const ExtrusionLine* last_with_junctions = nullptr;
        for (const ExtrusionLine& line : wall)
            if (!line.junctions.empty())
                last_with_junctions = &line;
        // One junction decides for the entire wall: the first of the last line that has any. This
        // relies on a wall being made up of either zero-width or real lines.
        const bool marker =
            last_with_junctions != nullptr && last_with_junctions->junctions.front().width == 0;
        if (!marker) {
            kept.push_back(std::move(wall));
            continue;
        }
        for (const ExtrusionLine& line : wall) {
            // Odd or open lines enclose no area and are dropped together with the marker wall.
            if (line.is_odd || !line.is_closed)
                continue;
            Polygon& contour = m_inner_contour.emplace_back();
            for (const ExtrusionJunction& j : line.junctions)
                contour.points.push_back(j.point);
        }
    }
    m_lines = std::move(kept);
    // With the even-odd rule a contour inside another one becomes a hole, whichever way the two
    // turn.
    m_inner_contour = clip_union(m_inner_contour, ops::FillRule::EvenOdd);
}

// Returns pairs in which the first line must be printed before the second, using the caller's
// pointers. Two lines are related when their wall indices differ by one and some of their
// junctions lie close together; each pair appears once.
std::vector<std::pair<const ExtrusionLine*, const ExtrusionLine*>>
WallToolPaths::getRegionOrder(const std::vector<const ExtrusionLine*>& lines, bool outer_to_inner) {
    std::vector<std::pair<const ExtrusionLine*, const ExtrusionLine*>> order;
    int32_t max_width = 0;
    for (const ExtrusionLine* line : lines) {
        for (const ExtrusionJunction& j : line->junctions)
            max_width = std::max(max_width, j.width);
    }
    // Without any width there is no reach and nothing can be related.
    if (max_width == 0)
        return order;
    // The search radius follows from the widest junction, 760000 for a width of 400000, so it
    // covers the reach of any pair checked below.
    const auto radius = int32_t(float(max_width) * 1.9f);
    // The wall index and oddness of each line, read for every pair of
    // neighbours: side by side rather than behind a pointer each.
    struct LineKind {
        uint64_t wall = 0;
        bool odd = false;
    };
    std::vector<LineKind> kinds(lines.size());
    std::vector<uint64_t> walls;
    for (uint32_t i = 0; i < lines.size(); ++i) {
        kinds[i] = {lines[i]->wall_index, lines[i]->is_odd};
        walls.push_back(lines[i]->wall_index);
    }
    std::sort(walls.begin(), walls.end());
    walls.erase(std::unique(walls.begin(), walls.end()), walls.end());
    // Finds the place of a wall in the sorted list. The wall must occur in it, which holds for
    // every line because the list was made from them.
    const auto wall_slot = [&walls](uint64_t wall) {
        return size_t(std::lower_bound(walls.begin(), walls.end(), wall) - walls.begin());
    };
    // Only lines of neighbouring walls relate: the junctions are gridded by
    // wall, and a junction asks the grids of the walls beside its own.
    std::vector<std::vector<LineLoc>> by_wall(walls.size());
    for (uint32_t i = 0; i < lines.size(); ++i) {
        std::vector<LineLoc>& own = by_wall[wall_slot(kinds[i].wall)];
        for (const ExtrusionJunction& j : lines[i]->junctions)
            own.push_back({j.point, j.width, i});
    }
    std::vector<PointBucketGrid<LineLoc, LineLocPoint>> grids;
    grids.reserve(walls.size());
    for (const std::vector<LineLoc>& own : by_wall)
        grids.emplace_back(radius, own);
    std::set<std::pair<uint32_t, uint32_t>> seen;
    // Junctions along a line mostly meet the same neighbour as the one
    // before: the pair just added needs no look-up.
    std::pair<uint32_t, uint32_t> last(std::numeric_limits<uint32_t>::max(), 0);
    auto add = [&](uint32_t before, uint32_t after) {
        if (last.first == before && last.second == after)
            return;
        last = {before, after};
        if (seen.emplace(before, after).second)
            order.emplace_back(lines[before], lines[after]);
    };
    // Whether two junctions relate their lines, and which way, does not
    // depend on which of them asks, and each finds the other (the reach of
    // a pair is at most the grid's radius): the pair is decided once, from
    // the junction of the lower line. The pairs come out in another order,
    // the same pairs.
    for (size_t w = 0; w < walls.size(); ++w) {
        for (const LineLoc& h : by_wall[w]) {
            const uint64_t h_wall = walls[w];
            const bool h_odd = kinds[h.line].odd;
            const auto visit = [&](const LineLoc& n) {
                // Besides leaving each pair to its lower line, this excludes a line's own
                // junctions.
                if (n.line <= h.line)
                    return true;
                const uint64_t n_wall = kinds[n.line].wall;
                // The reach is 1.9 times the mean width of both junctions: 400000 and 500000 give
                // 855000.
                const auto r = int64_t(float((h.width + n.width) / 2) * 1.9f);
                const int64_t dx = int64_t(h.point.x) - n.point.x;
                const int64_t dy = int64_t(h.point.y) - n.point.y;
                // Comparing along each axis first rejects distant points before their offsets are
                // squared, which for far-off points could exceed 64 bits.
                if (std::llabs(dx) > r || std::llabs(dy) > r || dx * dx + dy * dy > r * r)
                    return true;
                const bool n_odd = kinds[n.line].odd;
                if (!h_odd && !n_odd) {
                    // Between even lines the direction decides. Going from outer to inner, a
                    // neighbour in wall 0 comes before a line in wall 1; in the other direction
                    // the same two are added the other way round.
                    if ((n_wall < h_wall) == outer_to_inner)
                        add(n.line, h.line);
                    else
                        add(h.line, n.line);
                } else if (h_odd && !n_odd) {
                    // An odd line fills the middle and follows its even neighbour of the next
                    // lower wall, whatever the direction. No pair is made with a neighbour of a
                    // higher wall, nor between two odd lines.
                    if (n_wall < h_wall)
                        add(n.line, h.line);
                } else if (!h_odd && n_odd) {
                    if (h_wall < n_wall)
                        add(h.line, n.line);
                }
                return true;
            };
            // Neighbouring places in the list need not be neighbouring walls: with walls 0 and 2
            // only, neither grid is searched.
            if (w > 0 && walls[w - 1] + 1 == h_wall)
                grids[w - 1].nearby(h.point, radius, visit);
            if (w + 1 < walls.size() && walls[w + 1] == h_wall + 1)
                grids[w + 1].nearby(h.point, radius, visit);
        }
    }
    return order;
}

} // namespace Plyvex::Arachne
