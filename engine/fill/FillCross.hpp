#pragma once

// A Sierpinski-style space-filling curve over a square covering the object,
// intersected with each region; "cross3d" slides its vertices along their
// triangle edges with the height. The curve is refined where more line
// length is needed for the density and computed in micrometres.

#include "engine/fill/Fill.hpp"

#include <list>
#include <memory>
#include <optional>

namespace Plyvex {

namespace Cross {

// A box in micrometres over x, y and z.
struct DensityBox {
    Point min;
    Point max;
    int32_t min_z = 0;
    int32_t max_z = 0;
};

// The density the curve should reach in a box, as a fraction.
class DensityProvider {
public:
    virtual ~DensityProvider() = default;
    virtual float density(const DensityBox& box) const = 0;
};

class UniformDensityProvider : public DensityProvider {
public:
    explicit UniformDensityProvider(float value) : m_density(value) {}
    float density(const DensityBox&) const override { return m_density; }

private:
    float m_density;
};

// The triangle tree, its refinement with error diffusion, and the curves
// through the refined sequence of triangles (micrometres).
class SierpinskiFill {
public:
    // Which two edges of a triangle the curve crosses.
    enum class Crossing : int32_t {
        // First leg (first corner to apex) to hypotenuse.
        LegToHypotenuse = 0,
        // First leg to second leg (apex to second corner).
        LegToLeg = 1,
        // Hypotenuse to second leg.
        HypotenuseToLeg = 2,
    };

    struct Triangle {
        // The right-angle corner.
        Point apex;
        // The hypotenuse's end toward the start of the curve, then the other.
        Point first_corner;
        Point second_corner;
        Crossing crossing = Crossing::LegToHypotenuse;
        bool apex_on_left = false;
        int32_t depth = 0;
        // mm^2 and mm.
        float area = 0;
        float requested_length = 0;
        float realized_length = 0;
        float children_realized_length = 0;
        // Length errors exchanged with the previous and the next triangle.
        float error_left = 0;
        float error_right = 0;
        // None or the two halves, in curve order.
        std::vector<Triangle> children;
        // Where the triangle stands in the sequence, while it does.
        std::list<Triangle*>::iterator entry;
        bool in_sequence = false;

        float value_error() const {
            return error_left + error_right + requested_length - realized_length;
        }
        float subdivision_error() const {
            return error_left + error_right + requested_length - children_realized_length;
        }
        float errored_value() const { return requested_length + error_left + error_right; }
    };

    // The deepest tree built: 2^(max_supported_depth + 1) triangles (about 4M).
    static constexpr int32_t max_supported_depth = 21;

    // Builds the tree over aabb (micrometres) down to max_depth and refines
    // the sequence; density read from the provider (kept only while
    // building). A depth of 0 or past max_supported_depth (logged) leaves
    // no sequence.
    SierpinskiFill(const DensityProvider& density, const BoundingBox& aabb, int32_t max_depth,
                   int32_t line_width);
    SierpinskiFill(const SierpinskiFill&) = delete;
    SierpinskiFill& operator=(const SierpinskiFill&) = delete;

    // One point per triangle, the middle of its exit edge; empty without a
    // sequence.
    Polygon make_curve_2d() const;
    // The vertices slid along their entry edges by the height z, repeating
    // every two leg lengths, never closer than min_dist to an edge end;
    // right-angled corners chamfered by up to pocket_size / sqrt 2 when
    // pocket_size exceeds 10. Empty without a sequence.
    Polygon make_curve_3d(int32_t z, int32_t min_dist, int32_t pocket_size) const;

    const std::list<Triangle*>& sequence() const { return m_sequence; }
    const Triangle& root() const { return m_root; }
    // The refinement passes run; 999 at most.
    int32_t refinement_passes() const { return m_passes; }

private:
    using Entry = std::list<Triangle*>::iterator;

    void build_tree(Triangle& t);
    void measure(Triangle& t);
    void request_lengths(Triangle& t, const DensityProvider& density);
    // The triangles of the sequence by depth, each depth in sequence order.
    std::vector<std::vector<Triangle*>> depth_buckets() const;
    Entry insert_entry(Entry before, Triangle& t);
    bool constrained_backward(Entry e) const;
    bool constrained_forward(Entry e) const;
    bool refine_pass();
    bool push_constrained_errors();
    // Replaces [begin, end) by the children of its triangles; the entry of
    // the last child inserted.
    Entry subdivide(Entry begin, Entry end, bool redistribute);
    void redistribute_leftover_errors(Entry begin, Entry end, bool subdivision);
    void spread_child_errors(Entry begin, Entry end);
    void dither_sequence();
    void log_error_checks(bool subdivision) const;

    BoundingBox m_aabb;
    int32_t m_line_width = 0;
    int32_t m_max_depth = 0;
    int32_t m_passes = 0;
    Triangle m_root;
    std::list<Triangle*> m_sequence;
};

// The fractal square over an object's box and the fill in it; one serves
// every layer.
class SierpinskiFillProvider {
public:
    // box, distance and width in micrometres. A line distance of 0 or less
    // gives a provider without curve.
    SierpinskiFillProvider(const BoundingBox& box, int32_t min_line_distance, int32_t line_width);

    // The 2D curve for ipCross, else the 3D one at z with half the line
    // width kept from edge ends (micrometres).
    Polygon generate(InfillPattern pattern, int32_t z, int32_t line_width,
                     int32_t pocket_size) const;

    int32_t depth = 0;
    BoundingBox aabb;
    std::unique_ptr<DensityProvider> density_provider;
    std::optional<SierpinskiFill> fill;
};

} // namespace Cross

class FillCross : public Fill {
public:
    // Shared with clones; read-only once configured.
    std::shared_ptr<const Cross::SierpinskiFillProvider> provider;
    // ipCross or ipCross3D.
    int32_t pattern = 0;
    // The object's centring offset, scaled units.
    Point offset;

    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillCross>(*this); }
    // box: the centred object box (scaled); line distance and width in
    // micrometres. Builds a new provider.
    void configure(const BoundingBox& box, const Point& origin, InfillPattern pattern_value,
                   float line_distance, float line_width);
    // The region's parts inside the curve, their outlines as closed
    // polylines. A density of 0 or less or no number gives none; throws
    // RuntimeError before configure.
    void fill_region(const InfillParams& params, unsigned int thickness_layers,
                     const FillDirection& direction, ExPolygon region, Polylines& out) override;
};

} // namespace Plyvex
