#pragma once

// A print's support measured from its G-code alone, the way a reviewer of
// supports measures it: the extruding moves of every printed layer by feature
// (from the writer's ";TYPE:", ";WIDTH:" and ";HEIGHT:" comments), then
//  - support in mid-air: support lines with nothing under them, neither
//    support nor model within one line width on the layer below, nor the model
//    within the bottom z gap (and one layer) under the line; the first layer
//    and a raft aside;
//  - coverage: the share of the model's overhangs beyond a threshold angle
//    that has support lines under it, on a layer below the contact gap;
//  - gaps: how far the model stays above support tops and below support feet,
//    and how near support lines come to the model's sides.
// Lengths in mm. Lines are sampled every quarter millimetre; a sample stands
// for its piece of line.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace Plyvex::support_audit {

constexpr double sample_step = 0.25;
constexpr double z_epsilon = 1e-3;

// One extruding move.
struct Stroke {
    double ax, ay, bx, by;
    double width, height;
    bool interface;
};

// Strokes near a point, found through a grid of 1 mm cells.
class StrokeIndex {
public:
    void add(const Stroke& s) {
        const size_t i = m_strokes.size();
        m_strokes.push_back(s);
        const int64_t x0 = cell(std::min(s.ax, s.bx)), x1 = cell(std::max(s.ax, s.bx));
        const int64_t y0 = cell(std::min(s.ay, s.by)), y1 = cell(std::max(s.ay, s.by));
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y)
                m_cells[key(x, y)].push_back(i);
    }
    bool empty() const { return m_strokes.empty(); }
    const std::vector<Stroke>& strokes() const { return m_strokes; }

    // The distance from (x, y) to the nearest centre line within `reach`, and
    // that stroke; infinity (and null) when none is that near.
    double nearest(double x, double y, double reach, const Stroke** found = nullptr) const {
        double best = std::numeric_limits<double>::infinity();
        const Stroke* best_stroke = nullptr;
        const int64_t x0 = cell(x - reach), x1 = cell(x + reach);
        const int64_t y0 = cell(y - reach), y1 = cell(y + reach);
        for (int64_t cx = x0; cx <= x1; ++cx)
            for (int64_t cy = y0; cy <= y1; ++cy) {
                const auto it = m_cells.find(key(cx, cy));
                if (it == m_cells.end())
                    continue;
                for (const size_t i : it->second) {
                    const double d = distance(m_strokes[i], x, y);
                    if (d < best) {
                        best = d;
                        best_stroke = &m_strokes[i];
                    }
                }
            }
        if (found != nullptr)
            *found = best <= reach ? best_stroke : nullptr;
        return best <= reach ? best : std::numeric_limits<double>::infinity();
    }

    // The strokes in the cells within `reach` of (x, y), each once.
    std::vector<const Stroke*> strokes_near(double x, double y, double reach) const {
        std::vector<size_t> found;
        for (int64_t cx = cell(x - reach); cx <= cell(x + reach); ++cx)
            for (int64_t cy = cell(y - reach); cy <= cell(y + reach); ++cy)
                if (const auto it = m_cells.find(key(cx, cy)); it != m_cells.end())
                    found.insert(found.end(), it->second.begin(), it->second.end());
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        std::vector<const Stroke*> out;
        out.reserve(found.size());
        for (const size_t i : found)
            out.push_back(&m_strokes[i]);
        return out;
    }

    static double distance(const Stroke& s, double x, double y) {
        const double dx = s.bx - s.ax, dy = s.by - s.ay;
        const double l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((x - s.ax) * dx + (y - s.ay) * dy) / l2 : 0;
        t = std::clamp(t, 0., 1.);
        return std::hypot(s.ax + t * dx - x, s.ay + t * dy - y);
    }

private:
    static int64_t cell(double v) { return int64_t(std::floor(v)); }
    static int64_t key(int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); }

    std::vector<Stroke> m_strokes;
    std::unordered_map<int64_t, std::vector<size_t>> m_cells;
};

// One printed layer: its z, the support (support and support interface), the
// model (walls, infill, bridges, ...) and everything else (skirt, brim, wipe
// tower, custom moves).
struct PrintedLayer {
    double z = 0;
    StrokeIndex support, model, other;
    // The support lines as the nozzle laid them without a break: indices into
    // support.strokes(), one list per run.
    std::vector<std::vector<size_t>> support_paths;
};

struct PrintedLayers {
    std::vector<PrintedLayer> layers;
    // The first layer that holds model extrusions (past a raft); layers.size() when none.
    size_t first_model_layer = 0;
};

inline bool audit_word(const std::string& code, char letter, double& value) {
    const size_t at = code.find(std::string(" ") + letter);
    if (at == std::string::npos)
        return false;
    value = std::strtod(code.c_str() + at + 2, nullptr);
    return true;
}

inline bool is_support_feature(const std::string& type) {
    return type == "Support" || type == "Support interface" || type == "Support transition";
}

inline bool is_other_feature(const std::string& type) {
    return type.empty() || type == "Skirt" || type == "Brim" || type == "Custom" ||
           type == "Prime tower" || type == "Wipe tower" || type == "Undefined";
}

// The extruding moves of `gcode` by layer, in z order.
inline PrintedLayers read_printed_layers(const std::string& gcode) {
    std::map<int64_t, PrintedLayer> by_z;
    std::istringstream in(gcode);
    std::string type;
    double x = 0, y = 0, z = 0, e = 0, width = 0.4, height = 0.2;
    bool relative_e = false;
    // Whether the last support line ended where the nozzle is, unbroken.
    bool support_run = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(";TYPE:", 0) == 0) {
            type = line.substr(6);
            support_run = false;
            continue;
        }
        if (line.rfind(";WIDTH:", 0) == 0) {
            width = std::strtod(line.c_str() + 7, nullptr);
            continue;
        }
        if (line.rfind(";HEIGHT:", 0) == 0) {
            height = std::strtod(line.c_str() + 8, nullptr);
            continue;
        }
        if (line.rfind("M83", 0) == 0 || line.rfind("M82", 0) == 0) {
            relative_e = line[2] == '3';
            continue;
        }
        const std::string code = line.substr(0, line.find(';'));
        if (code.rfind("G92", 0) == 0) {
            audit_word(code, 'E', e);
            continue;
        }
        if (code.rfind("G1 ", 0) != 0 && code.rfind("G0 ", 0) != 0)
            continue;
        double nx = x, ny = y, nz = z, ne = relative_e ? 0 : e;
        audit_word(code, 'X', nx);
        audit_word(code, 'Y', ny);
        audit_word(code, 'Z', nz);
        const bool has_e = audit_word(code, 'E', ne);
        const bool moves = nx != x || ny != y;
        const bool extrudes = has_e && moves && (relative_e ? ne > 0 : ne > e) && nz == z;
        if (extrudes) {
            PrintedLayer& layer = by_z[std::llround(z * 1e4)];
            layer.z = z;
            const Stroke stroke{x, y, nx, ny, width, height, type == "Support interface"};
            if (is_support_feature(type)) {
                if (!support_run || layer.support_paths.empty())
                    layer.support_paths.emplace_back();
                layer.support_paths.back().push_back(layer.support.strokes().size());
                layer.support.add(stroke);
                support_run = true;
            } else if (is_other_feature(type)) {
                layer.other.add(stroke);
            } else {
                layer.model.add(stroke);
            }
        } else if (moves || nz != z) {
            support_run = false;
        }
        if (has_e && !relative_e)
            e = ne;
        x = nx;
        y = ny;
        z = nz;
    }
    PrintedLayers out;
    for (auto& [key, layer] : by_z)
        if (!layer.support.empty() || !layer.model.empty() || !layer.other.empty())
            out.layers.push_back(std::move(layer));
    out.first_model_layer = out.layers.size();
    for (size_t i = 0; i < out.layers.size(); ++i)
        if (!out.layers[i].model.empty()) {
            out.first_model_layer = i;
            break;
        }
    return out;
}

// Calls `visit(x, y, length)` for the samples of a stroke.
template <class Visit>
void for_each_sample(const Stroke& s, Visit&& visit) {
    const double length = std::hypot(s.bx - s.ax, s.by - s.ay);
    const int n = std::max(1, int(std::ceil(length / sample_step)));
    for (int i = 0; i < n; ++i) {
        const double t = (i + 0.5) / n;
        visit(s.ax + t * (s.bx - s.ax), s.ay + t * (s.by - s.ay), length / n);
    }
}

// A place the measure found at fault.
struct Spot {
    double x, y, z;
    double value;
};

inline std::string describe(const std::vector<Spot>& spots, size_t most = 8) {
    std::ostringstream out;
    for (size_t i = 0; i < spots.size() && i < most; ++i)
        out << " (" << spots[i].x << ", " << spots[i].y << ", z " << spots[i].z << ": "
            << spots[i].value << ")";
    if (spots.size() > most)
        out << " and " << spots.size() - most << " more";
    return out.str();
}

// Keeps the first spots of a list (enough to find the fault).
inline void note(std::vector<Spot>& spots, const Spot& spot) {
    if (spots.size() < 64)
        spots.push_back(spot);
}

struct MidAir {
    double support_length = 0;
    double mid_air_length = 0;
    std::vector<Spot> spots;
};

// A place of a line is held by the lines under it when one lies within the
// line's width, or when it spans the gap between two of them (on opposite
// sides, within this much: the base pattern's lines stand about 3 mm apart,
// centre to centre).
constexpr double bridge_reach = 2.5;
// Along a run of support lines, a piece with nothing under it may bridge
// between two held places as far as the printer's stock bridges reach
// ("max_bridge_length"), and hang beyond its last held place at a free end
// over a millimetre.
constexpr double bridge_limit = 10.0;
constexpr double free_end_limit = 1.0;

// Whether a line of width `width` at (x, y) is held by `lines` under it.
inline bool held_by(const StrokeIndex& lines, double x, double y, double width) {
    if (lines.empty())
        return false;
    if (lines.nearest(x, y, width) <= width)
        return true;
    // The directions to the lines around: two more than 120 degrees apart hold it between them.
    std::vector<std::pair<double, double>> towards;
    for (const Stroke* s : lines.strokes_near(x, y, bridge_reach)) {
        const double dx = s->bx - s->ax, dy = s->by - s->ay;
        const double l2 = dx * dx + dy * dy;
        const double t =
            l2 > 0 ? std::clamp(((x - s->ax) * dx + (y - s->ay) * dy) / l2, 0., 1.) : 0;
        const double ux = s->ax + t * dx - x, uy = s->ay + t * dy - y;
        const double d = std::hypot(ux, uy);
        if (d > bridge_reach || d == 0)
            continue;
        for (const auto& [vx, vy] : towards)
            if (ux * vx + uy * vy < -0.5 * d)
                return true;
        towards.emplace_back(ux / d, uy / d);
    }
    return false;
}

// Support lines in mid-air: along each run of support lines, the pieces not
// held (held_by) by the lines of any kind on a layer whose top lies within
// one layer (the line's height) under the line's bottom, nor by model lines
// whose tops lie within `bottom_gap` more under it, that are longer than a
// bridge between two held places or than a free end beyond one. A run held
// nowhere is in mid-air whole.
inline MidAir support_in_mid_air(const PrintedLayers& printed, double bottom_gap) {
    MidAir out;
    const std::vector<PrintedLayer>& layers = printed.layers;
    struct Sample {
        double x, y, length;
        bool held;
    };
    std::vector<Sample> samples;
    for (size_t k = std::max<size_t>(printed.first_model_layer, 1); k < layers.size(); ++k) {
        const std::vector<Stroke>& strokes = layers[k].support.strokes();
        for (const std::vector<size_t>& path : layers[k].support_paths) {
            samples.clear();
            for (const size_t i : path) {
                const Stroke& s = strokes[i];
                const double bottom = layers[k].z - s.height;
                const double close = bottom - s.height - z_epsilon;
                for_each_sample(s, [&](double x, double y, double length) {
                    out.support_length += length;
                    bool held = false;
                    for (size_t j = k; !held && j-- > 0 && layers[j].z >= close - bottom_gap;) {
                        const PrintedLayer& below = layers[j];
                        if (below.z > bottom + z_epsilon)
                            continue;
                        held = held_by(below.model, x, y, s.width) ||
                               (below.z >= close && (held_by(below.support, x, y, s.width) ||
                                                     held_by(below.other, x, y, s.width)));
                    }
                    samples.push_back({x, y, length, held});
                });
            }
            const Stroke& first = strokes[path.front()];
            const Stroke& last = strokes[path.back()];
            const bool closed = std::hypot(first.ax - last.bx, first.ay - last.by) < 1e-3;
            const auto held_at = std::find_if(samples.begin(), samples.end(),
                                              [](const Sample& s) { return s.held; });
            if (held_at == samples.end()) {
                double length = 0;
                for (const Sample& s : samples)
                    length += s.length;
                out.mid_air_length += length;
                note(out.spots, {samples.front().x, samples.front().y, layers[k].z, length});
                continue;
            }
            // A closed run starts at a held place, so that no free piece is cut in two.
            if (closed)
                std::rotate(samples.begin(), held_at, samples.end());
            for (size_t a = 0; a < samples.size();) {
                if (samples[a].held) {
                    ++a;
                    continue;
                }
                size_t b = a;
                double length = 0;
                while (b < samples.size() && !samples[b].held)
                    length += samples[b++].length;
                const bool anchored = closed || (a > 0 && b < samples.size());
                if (length > (anchored ? bridge_limit : free_end_limit)) {
                    out.mid_air_length += length;
                    note(out.spots, {samples[a].x, samples[a].y, layers[k].z, length});
                }
                a = b;
            }
        }
    }
    return out;
}

// The areas the model covers on each layer, on one grid of fifth-millimetre
// cells for all layers: a cell is inside when a model line covers its centre
// (within half the line's width) or when the lines around it enclose it.
class ModelAreas {
public:
    static constexpr double cell = 0.2;

    explicit ModelAreas(const PrintedLayers& printed) {
        double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
        double x1 = -x0, y1 = -x0;
        for (const PrintedLayer& layer : printed.layers)
            for (const Stroke& s : layer.model.strokes()) {
                x0 = std::min({x0, s.ax, s.bx});
                y0 = std::min({y0, s.ay, s.by});
                x1 = std::max({x1, s.ax, s.bx});
                y1 = std::max({y1, s.ay, s.by});
            }
        if (x0 > x1)
            return;
        m_x0 = x0 - 1;
        m_y0 = y0 - 1;
        m_nx = int(std::ceil((x1 - x0 + 2) / cell)) + 1;
        m_ny = int(std::ceil((y1 - y0 + 2) / cell)) + 1;
    }

    using Mask = std::vector<uint8_t>;

    // The inside cells of one layer's model.
    Mask area(const StrokeIndex& model) const {
        Mask mask(size_t(m_nx) * size_t(m_ny), 0);
        int wx0 = m_nx, wx1 = 0, wy0 = m_ny, wy1 = 0;
        for (const Stroke& s : model.strokes()) {
            const double r = 0.5 * s.width;
            const int ix0 = index_x(std::min(s.ax, s.bx) - r),
                      ix1 = index_x(std::max(s.ax, s.bx) + r);
            const int iy0 = index_y(std::min(s.ay, s.by) - r),
                      iy1 = index_y(std::max(s.ay, s.by) + r);
            wx0 = std::min(wx0, ix0);
            wx1 = std::max(wx1, ix1);
            wy0 = std::min(wy0, iy0);
            wy1 = std::max(wy1, iy1);
            for (int iy = iy0; iy <= iy1; ++iy)
                for (int ix = ix0; ix <= ix1; ++ix)
                    if (StrokeIndex::distance(s, centre_x(ix), centre_y(iy)) <= r)
                        mask[at(ix, iy)] = 1;
        }
        if (wx0 > wx1)
            return mask;
        // Whatever the outside does not reach is enclosed: the outside comes in
        // from the frame around the lines.
        wx0 = std::max(wx0 - 1, 0);
        wy0 = std::max(wy0 - 1, 0);
        wx1 = std::min(wx1 + 1, m_nx - 1);
        wy1 = std::min(wy1 + 1, m_ny - 1);
        Mask outside(mask.size(), 0);
        std::vector<std::pair<int, int>> todo;
        const auto reach = [&](int ix, int iy) {
            if (ix < wx0 || iy < wy0 || ix > wx1 || iy > wy1 || mask[at(ix, iy)] ||
                outside[at(ix, iy)])
                return;
            outside[at(ix, iy)] = 1;
            todo.emplace_back(ix, iy);
        };
        for (int ix = wx0; ix <= wx1; ++ix) {
            reach(ix, wy0);
            reach(ix, wy1);
        }
        for (int iy = wy0; iy <= wy1; ++iy) {
            reach(wx0, iy);
            reach(wx1, iy);
        }
        while (!todo.empty()) {
            const auto [ix, iy] = todo.back();
            todo.pop_back();
            reach(ix + 1, iy);
            reach(ix - 1, iy);
            reach(ix, iy + 1);
            reach(ix, iy - 1);
        }
        for (int iy = wy0; iy <= wy1; ++iy)
            for (int ix = wx0; ix <= wx1; ++ix)
                mask[at(ix, iy)] = outside[at(ix, iy)] ? 0 : 1;
        return mask;
    }

    // Whether some inside cell of `mask` lies within `radius` of cell (ix, iy).
    bool near(const Mask& mask, int ix, int iy, double radius) const {
        const int n = int(std::ceil(radius / cell));
        for (int dy = -n; dy <= n; ++dy)
            for (int dx = -n; dx <= n; ++dx) {
                const int x = ix + dx, y = iy + dy;
                if (x < 0 || y < 0 || x >= m_nx || y >= m_ny || !mask[at(x, y)])
                    continue;
                if (std::hypot(dx, dy) * cell <= radius)
                    return true;
            }
        return false;
    }

    int nx() const { return m_nx; }
    int ny() const { return m_ny; }
    size_t at(int ix, int iy) const { return size_t(iy) * size_t(m_nx) + size_t(ix); }
    double centre_x(int ix) const { return m_x0 + (ix + 0.5) * cell; }
    double centre_y(int iy) const { return m_y0 + (iy + 0.5) * cell; }

private:
    int index_x(double x) const {
        return std::clamp(int(std::floor((x - m_x0) / cell)), 0, m_nx - 1);
    }
    int index_y(double y) const {
        return std::clamp(int(std::floor((y - m_y0) / cell)), 0, m_ny - 1);
    }

    double m_x0 = 0, m_y0 = 0;
    int m_nx = 0, m_ny = 0;
};

// A place of the model that hangs over nothing of the layer below it: the
// centre of a cell of ModelAreas, on printed layer `layer`.
struct OverhangPlace {
    double x, y, z;
    // The overhang's bottom and its layer's height.
    double bottom, height;
    size_t layer;
};

// The model's overhangs: what each layer's model covers further beyond the
// model of the layer below than a slope at `threshold_degrees` from the
// horizontal would (by more than a twentieth of a millimetre).
inline std::vector<OverhangPlace> overhang_places(const PrintedLayers& printed,
                                                  double threshold_degrees) {
    std::vector<OverhangPlace> out;
    const std::vector<PrintedLayer>& layers = printed.layers;
    if (printed.first_model_layer >= layers.size())
        return out;
    const ModelAreas areas(printed);
    const double tan_threshold = std::tan(threshold_degrees * 3.141592653589793 / 180);
    ModelAreas::Mask lower = areas.area(layers[printed.first_model_layer].model);
    double lower_z = layers[printed.first_model_layer].z;
    for (size_t k = printed.first_model_layer + 1; k < layers.size(); ++k) {
        if (layers[k].model.empty())
            continue;
        ModelAreas::Mask here = areas.area(layers[k].model);
        const double z = layers[k].z;
        const double height = z - lower_z;
        const double beyond = height / tan_threshold + 0.05;
        for (int iy = 0; iy < areas.ny(); ++iy)
            for (int ix = 0; ix < areas.nx(); ++ix)
                if (here[areas.at(ix, iy)] && !lower[areas.at(ix, iy)] &&
                    !areas.near(lower, ix, iy, beyond))
                    out.push_back(
                        {areas.centre_x(ix), areas.centre_y(iy), z, z - height, height, k});
        lower = std::move(here);
        lower_z = z;
    }
    return out;
}

struct Coverage {
    // Area (mm²) of the model's overhangs, and the part of it with support
    // lines under it.
    double overhang_area = 0;
    double covered_area = 0;
    std::vector<Spot> uncovered;
    // From the top of the highest support line under a covered place up to
    // the overhang's bottom.
    double min_gap = std::numeric_limits<double>::infinity();
    double max_gap = -std::numeric_limits<double>::infinity();
    // Covered area with fewer interface layers under it than asked for, in a
    // row from the highest support layer under it down.
    double thin_interface_area = 0;
    std::vector<Spot> thin_interface;
    double share() const { return overhang_area > 0 ? covered_area / overhang_area : 1.; }
};

// Of the overhang places in `region` (x, y, z): those covered, with a
// support line within `reach` of them on a layer whose top is at most
// `top_gap` and one layer under the overhang's bottom. Overhangs too low for
// a first layer of support under the gap are left out. Covered places with
// fewer than `interface_layers` support layers with interface lines in a row
// under them are counted.
inline Coverage overhang_coverage(const PrintedLayers& printed,
                                  const std::vector<OverhangPlace>& places, double top_gap,
                                  const std::function<bool(double, double, double)>& region,
                                  double reach = 1.0, int interface_layers = 0) {
    Coverage out;
    const std::vector<PrintedLayer>& layers = printed.layers;
    const double a = ModelAreas::cell * ModelAreas::cell;
    for (const OverhangPlace& p : places) {
        // Support needs room for its first layer under the gap.
        if (p.bottom - top_gap < layers.front().z - z_epsilon || !region(p.x, p.y, p.z))
            continue;
        out.overhang_area += a;
        bool covered = false;
        for (size_t j = p.layer;
             !covered && j-- > 0 && layers[j].z >= p.bottom - top_gap - p.height - z_epsilon;) {
            covered = layers[j].z <= p.bottom + z_epsilon &&
                      layers[j].support.nearest(p.x, p.y, reach) <= reach;
            if (!covered)
                continue;
            out.min_gap = std::min(out.min_gap, p.bottom - layers[j].z);
            out.max_gap = std::max(out.max_gap, p.bottom - layers[j].z);
            // Interface lines lie a line spacing apart: one is near wherever they are.
            int counted = 0;
            for (size_t i = j + 1; counted < interface_layers && i-- > 0;) {
                const Stroke* s = nullptr;
                if (layers[i].support.empty())
                    continue;
                if (layers[i].support.nearest(p.x, p.y, 0.75, &s) > 0.75 || !s->interface) {
                    // Other support under the place ends the interface; the
                    // interface of a neighbouring step of a slope does not.
                    const Stroke* any = nullptr;
                    layers[i].support.nearest(p.x, p.y, reach, &any);
                    if (any != nullptr && !any->interface)
                        break;
                    continue;
                }
                ++counted;
            }
            if (counted < interface_layers) {
                out.thin_interface_area += a;
                note(out.thin_interface, {p.x, p.y, p.z, double(counted)});
            }
        }
        if (covered)
            out.covered_area += a;
        else
            note(out.uncovered, {p.x, p.y, p.z, a});
    }
    return out;
}

// A range of gaps (mm) and the length of support lines it was measured on.
struct GapRange {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    double length = 0;
    std::vector<Spot> spots;
    void add(double gap, double x, double y, double z, double l) {
        if (gap < min)
            note(spots, {x, y, z, gap});
        min = std::min(min, gap);
        max = std::max(max, gap);
        length += l;
    }
};

struct Gaps {
    // From a support line's top up to the bottom of the model line over it.
    GapRange top;
    // From the top of the model line under a support line up to its bottom.
    GapRange bottom;
    // Support lines whose centre comes nearer the model's side than `xy_gap`
    // (from the model line's edge), with their length; and the nearest.
    double near_side_length = 0;
    double nearest_side = std::numeric_limits<double>::infinity();
    std::vector<Spot> near_side;
};

// Lines overlap across layers when their centres are nearer than their half
// widths together, less a twentieth of a millimetre.
inline bool audit_overlaps(double d, double w1, double w2) {
    return d < 0.5 * (w1 + w2) - 0.05;
}

// The gaps between support lines and the model over and under them (looked
// for up to `reach_up` and `reach_down` mm away), in `region`, and support
// lines nearer the model's side than `xy_gap`; the first layer and a raft aside.
inline Gaps support_gaps(
    const PrintedLayers& printed, double xy_gap, double reach_up = 2., double reach_down = 2.,
    const std::function<bool(double, double, double)>& region = [](double, double, double) {
        return true;
    }) {
    Gaps out;
    const std::vector<PrintedLayer>& layers = printed.layers;
    for (size_t k = std::max<size_t>(printed.first_model_layer, 1); k < layers.size(); ++k) {
        const double z = layers[k].z;
        for (const Stroke& s : layers[k].support.strokes())
            for_each_sample(s, [&](double x, double y, double length) {
                if (!region(x, y, z))
                    return;
                // The model over the line and under it, unless more support comes first.
                const Stroke* m = nullptr;
                const auto touches = [&](const StrokeIndex& index) {
                    return index.nearest(x, y, s.width + 0.3, &m) < 1e9 &&
                           audit_overlaps(StrokeIndex::distance(*m, x, y), s.width, m->width);
                };
                for (size_t j = k + 1; j < layers.size() && layers[j].z <= z + reach_up; ++j) {
                    if (touches(layers[j].model)) {
                        out.top.add(layers[j].z - m->height - z, x, y, z, length);
                        break;
                    }
                    if (touches(layers[j].support))
                        break;
                }
                for (size_t j = k; j-- > 0 && layers[j].z >= z - s.height - reach_down;) {
                    if (touches(layers[j].model)) {
                        out.bottom.add(z - s.height - layers[j].z, x, y, z, length);
                        break;
                    }
                    if (touches(layers[j].support))
                        break;
                }
                // Model lines beside it: on layers whose heights overlap the support line's.
                double clearance = std::numeric_limits<double>::infinity();
                const auto beside = [&](size_t j) {
                    const Stroke* side = nullptr;
                    const double d = layers[j].model.nearest(x, y, xy_gap + 1., &side);
                    if (side != nullptr && layers[j].z > z - s.height + z_epsilon &&
                        layers[j].z - side->height < z - z_epsilon)
                        clearance = std::min(clearance, d - 0.5 * side->width);
                };
                for (size_t j = k + 1; j-- > 0 && layers[j].z > z - s.height + z_epsilon;)
                    beside(j);
                for (size_t j = k + 1; j < layers.size() && layers[j].z < z + 0.5; ++j)
                    beside(j);
                out.nearest_side = std::min(out.nearest_side, clearance);
                if (clearance < xy_gap - 0.02) {
                    out.near_side_length += length;
                    note(out.near_side, {x, y, z, clearance});
                }
            });
    }
    return out;
}

} // namespace Plyvex::support_audit
