#pragma once

// One space-filling curve over the region: Archimedean chords, a Hilbert
// curve or an octagram spiral. The curve is laid out in its own unit grid
// (one unit is one line distance), scaled, clipped to the region and joined.
// None turns from layer to layer; sparse curves cover the whole object so
// that they line up across layers and islands.

#include "engine/fill/Fill.hpp"

#include <cstdint>

namespace Plyvex {

// Collects the points of a curve, scaled from curve units to scaled units
// (rounded half up).
class InfillPolylineOutput {
public:
    // Generators stop after this many points: a curve that needs more for
    // one region gives no lines.
    static constexpr uint64_t max_points = uint64_t(1) << 24;

    explicit InfillPolylineOutput(double scale) : m_scale(scale) {}
    virtual ~InfillPolylineOutput() = default;

    // Whether points far outside the clip box are dropped while collected.
    virtual bool is_clipping() const { return false; }
    void push_curve_point(double x, double y) {
        ++m_generated;
        store(scaled(x, y));
    }
    // Whether max_points have been generated (or a generator gave up).
    bool full() const { return m_generated >= max_points; }
    void give_up() { m_generated = max_points; }
    Points take_points() { return std::move(m_points); }
    void reserve(size_t count) { m_points.reserve(count); }

protected:
    virtual void store(const Point& p) { m_points.push_back(p); }
    Point scaled(double x, double y) const;

    Points m_points;

private:
    double m_scale;
    uint64_t m_generated = 0;
};

// Drops each stored point that lies, with the points before and after it,
// beyond the same side of the clip box, so that a curve over the whole
// object keeps little more than its part near the region. Points on the
// box's border count as inside.
class InfillPolylineClipper : public InfillPolylineOutput {
public:
    InfillPolylineClipper(const BoundingBox& clip, double scale)
        : InfillPolylineOutput(scale), m_clip(clip) {}
    bool is_clipping() const override { return true; }

protected:
    void store(const Point& p) override;

private:
    // 1 left, 2 right, 4 above, 8 below; 0 inside.
    int32_t side_code(const Point& p) const;

    BoundingBox m_clip;
    int32_t m_previous_code = 0;
    int32_t m_current_code = 0;
};

class FillPlanePath : public Fill {
public:
    float layer_angle_step(size_t) const override { return 0.f; }
    // The curve starts at the centre of its box rather than at a corner.
    virtual bool is_centered() const = 0;
    // Feeds the curve's points over [min, max] (curve units) to out in path
    // order; resolution (curve units) is the largest chord deviation.
    virtual void generate_curve(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y,
                                double resolution, InfillPolylineOutput& out) const = 0;
    // The curve turned by the direction's angle, clipped to the region and
    // chained (solid or dense fills) or joined along the boundary. A density
    // of 0 or less, no number, or a line distance below 1 unit gives no
    // lines; so does a curve of more than InfillPolylineOutput::max_points
    // points (with a warning).
    void fill_region(const InfillParams& params, unsigned int thickness_layers,
                     const FillDirection& direction, ExPolygon region, Polylines& out) override;
};

class FillArchimedeanChords : public FillPlanePath {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillArchimedeanChords>(*this);
    }
    bool is_centered() const override { return true; }
    // A spiral advancing one unit per turn, drawn as chords whose sagitta is
    // the resolution (clamped to a small positive value).
    void generate_curve(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y,
                        double resolution, InfillPolylineOutput& out) const override;
};

class FillHilbertCurve : public FillPlanePath {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillHilbertCurve>(*this);
    }
    bool is_centered() const override { return false; }
    // A Hilbert curve over the smallest power-of-two square (side at least
    // 2) covering the limits, from the minimum corner.
    void generate_curve(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y,
                        double resolution, InfillPolylineOutput& out) const override;
};

class FillOctagramSpiral : public FillPlanePath {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillOctagramSpiral>(*this);
    }
    bool is_centered() const override { return true; }
    void generate_curve(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y,
                        double resolution, InfillPolylineOutput& out) const override;
};

} // namespace Plyvex
