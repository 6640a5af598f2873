#pragma once

// Straight parallel lines clipped to the region and joined along its
// boundary, and the variants built on them: aligned, monotonic, grid,
// triangles, stars, cubic, support base and monotonic lines. The family
// draws its own paths instead of going region by region.

#include "engine/fill/Fill.hpp"

#include <memory>
#include <span>

namespace Plyvex {

struct OffsetSweepRegion;

// One set of parallel lines of a multi-direction fill.
struct SweepSpec {
    // Radians added to the fill direction.
    float angle_base = 0;
    // Millimetres the lines move across their direction.
    float pattern_shift = 0;
};

class FillRectilinear : public Fill {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillRectilinear>(*this);
    }
    Polylines generate_paths(const Surface& surface, const InfillParams& params) override;

    // The two halves of fill_by_scan_lines, apart so that the line work can be
    // measured on its own: the surface turned so that the lines run along y
    // and shrunk twice, then the lines cut from that region, linked and
    // traced (arguments as for fill_by_scan_lines). The region is shared
    // with the fills of the same surface on other layers.
    std::shared_ptr<const OffsetSweepRegion> scan_line_region(const Surface& surface,
                                                              float angle_base) const;
    void fill_scan_line_region(const OffsetSweepRegion& region, const Surface& surface,
                               const InfillParams& params, float angle_base, float pattern_shift,
                               Polylines& out);

protected:
    // Lines along the fill direction turned by angle_base, at the spacing the
    // density asks for, traced into zig-zags (or monotonic blocks) and
    // appended to out. A solid fill without keep_spacing rewrites spacing
    // with the spacing it fitted to the width. Throws InfillFailedException
    // before appending anything when the region cannot be cut.
    void fill_by_scan_lines(const Surface& surface, const InfillParams& params, float angle_base,
                            float pattern_shift, Polylines& out);
    // One set of straight strokes per sweep, at the density divided among
    // the sweeps (params.density is divided in place), joined along the
    // boundary and appended to out.
    void fill_by_sweeps(const Surface& surface, InfillParams& params,
                        std::span<const SweepSpec> sweeps, Polylines& out) const;
};

class FillAlignedRectilinear : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillAlignedRectilinear>(*this);
    }
    float layer_angle_step(size_t) const override { return 0.f; }
};

class FillMonotonic : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillMonotonic>(*this); }
    bool keeps_path_order() const override { return true; }
    Polylines generate_paths(const Surface& surface, const InfillParams& params) override;
};

class FillGrid : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillGrid>(*this); }
    float layer_angle_step(size_t) const override { return 0.f; }
    Polylines generate_paths(const Surface& surface, const InfillParams& params) override;
};

class FillTriangles : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillTriangles>(*this); }
    float layer_angle_step(size_t) const override { return 0.f; }
    Polylines generate_paths(const Surface& surface, const InfillParams& params) override;
};

class FillStars : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillStars>(*this); }
    float layer_angle_step(size_t) const override { return 0.f; }
    Polylines generate_paths(const Surface& surface, const InfillParams& params) override;
};

class FillCubic : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillCubic>(*this); }
    float layer_angle_step(size_t) const override { return 0.f; }
    Polylines generate_paths(const Surface& surface, const InfillParams& params) override;
};

class FillSupportBase : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillSupportBase>(*this);
    }
    float layer_angle_step(size_t) const override { return 0.f; }
    Polylines generate_paths(const Surface& surface, const InfillParams& params) override;
};

class FillMonotonicLines : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillMonotonicLines>(*this);
    }
    bool keeps_path_order() const override { return true; }
    Polylines generate_paths(const Surface& surface, const InfillParams& params) override;
};

} // namespace Plyvex
