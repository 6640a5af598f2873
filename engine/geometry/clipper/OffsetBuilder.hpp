#pragma once

#include "engine/geometry/clipper/Clipper.hpp"

#include <deque>
#include <vector>

namespace Plyvex::ClipperLib {

// Grows (delta > 0) or shrinks (delta < 0) closed polygons, closed lines and
// open paths. Each path is offset on its own into a raw outline, and the raw
// outlines are merged by one union.
class OffsetBuilder {
public:
    OffsetBuilder() = default;
    OffsetBuilder(const OffsetBuilder&) = delete;
    OffsetBuilder& operator=(const OffsetBuilder&) = delete;
    ~OffsetBuilder() { reset_paths(); }

    void add_path(const Path& path, JoinType join_type, EndType end_type);
    void reset_paths();
    // Offsets every added path by delta (coordinate units) into out. False
    // when the merging union failed (out is then empty). Throws
    // clipperException when a coordinate leaves the engine's range or delta
    // is not finite.
    [[nodiscard]] bool run(Paths& out, double delta);

    double miter_limit = 2.0;        // in multiples of delta
    double arc_tolerance = 0.25;     // largest distance of a round arc from its chords
    double shortest_edge_length = 0; // closer points of an added path are dropped

private:
    struct Normal {
        double x;
        double y;
    };

    void fix_orientations();
    void offset_all(double delta);
    void offset_path(const PolyNode& node);
    void compute_normals(EndType end_type);
    void reverse_normals();
    void offset_corner(size_t j, size_t& k, JoinType join_type);
    void square_corner(size_t j, size_t k);
    void round_corner(size_t j, size_t k);
    void append(double x, double y);
    bool too_close(const Point& a, const Point& b) const;

    Paths m_dest_paths;
    const Path* m_src = nullptr;
    Path m_dest;
    std::vector<Normal> m_normals;
    double m_delta = 0;
    double m_sin = 0;
    double m_step_sin = 0;
    double m_step_cos = 0;
    double m_miter_threshold = 0;
    double m_steps_per_radian = 0;
    double m_steps = 0;
    int32_t m_lowest_path = -1;
    int32_t m_lowest_point = 0;
    PolyNode m_paths;
    std::deque<PolyNode> m_nodes;
};

} // namespace Plyvex::ClipperLib
