#pragma once

// Straight parallel lines clipped to the region and joined along its
// boundary, and the variants built on them: aligned, monotonic, grid,
// triangles, stars, cubic, support base and monotonic lines. The family
// draws its own paths instead of going region by region.

#include "engine/fill/Fill.hpp"

namespace Plyvex {

class FillRectilinear : public Fill {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillRectilinear>(*this);
    }
    Polylines generate_paths(const Surface&, const InfillParams&) override {
        throw_pattern_not_built("zig-zag");
    }
};

class FillAlignedRectilinear : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillAlignedRectilinear>(*this);
    }
    float layer_angle_step(size_t) const override { return 0.f; }
    Polylines generate_paths(const Surface&, const InfillParams&) override {
        throw_pattern_not_built("alignedrectilinear");
    }
};

class FillMonotonic : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillMonotonic>(*this); }
    bool keeps_path_order() const override { return true; }
    Polylines generate_paths(const Surface&, const InfillParams&) override {
        throw_pattern_not_built("monotonic");
    }
};

class FillGrid : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillGrid>(*this); }
    float layer_angle_step(size_t) const override { return 0.f; }
    Polylines generate_paths(const Surface&, const InfillParams&) override {
        throw_pattern_not_built("grid");
    }
};

class FillTriangles : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillTriangles>(*this); }
    float layer_angle_step(size_t) const override { return 0.f; }
    Polylines generate_paths(const Surface&, const InfillParams&) override {
        throw_pattern_not_built("triangles");
    }
};

class FillStars : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillStars>(*this); }
    float layer_angle_step(size_t) const override { return 0.f; }
    Polylines generate_paths(const Surface&, const InfillParams&) override {
        throw_pattern_not_built("tri-hexagon");
    }
};

class FillCubic : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillCubic>(*this); }
    float layer_angle_step(size_t) const override { return 0.f; }
    Polylines generate_paths(const Surface&, const InfillParams&) override {
        throw_pattern_not_built("cubic");
    }
};

class FillSupportBase : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillSupportBase>(*this);
    }
    float layer_angle_step(size_t) const override { return 0.f; }
    Polylines generate_paths(const Surface&, const InfillParams&) override {
        throw_pattern_not_built("support base");
    }
};

class FillMonotonicLines : public FillRectilinear {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillMonotonicLines>(*this);
    }
    bool keeps_path_order() const override { return true; }
    Polylines generate_paths(const Surface&, const InfillParams&) override {
        throw_pattern_not_built("monotonicline");
    }
};

} // namespace Plyvex
