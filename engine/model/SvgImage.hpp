#pragma once

// A parsed SVG image as an embossed shape keeps it: the image with its linked
// shapes, each shape with its paints and linked paths, in the field layout the
// common C SVG parsers give their records. Nothing here parses SVG.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Plyvex {

struct SvgGradientStop {
    // Packed colour, red in the lowest byte.
    uint32_t color = 0;
    // Along the gradient, 0 to 1.
    float offset = 0.f;
};

struct SvgGradient {
    // 2 x 3 affine transform, column by column.
    std::array<float, 6> xform{1.f, 0.f, 0.f, 1.f, 0.f, 0.f};
    // 0 pad, 1 reflect, 2 repeat.
    int8_t spread = 0;
    // Focal point of a radial gradient.
    float fx = 0.f;
    float fy = 0.f;
    // Stops in use; readers never go past `stops`.
    int32_t nstops = 0;
    std::vector<SvgGradientStop> stops;
};

struct SvgPaint {
    // 0 none, 1 colour, 2 linear gradient, 3 radial gradient.
    int8_t type = 0;
    // Packed colour of a type-1 paint.
    uint32_t color = 0;
    // The gradient of a type-2 or type-3 paint; may be absent.
    std::unique_ptr<SvgGradient> gradient;
};

struct SvgPath {
    SvgPath() = default;
    SvgPath(const SvgPath&) = delete;
    SvgPath& operator=(const SvgPath&) = delete;
    // Frees the rest of the list without recursing once per path.
    ~SvgPath();

    // Cubic bezier points x0, y0, x1, y1, ...: 2 x `npts` floats in use;
    // readers never go past the buffer.
    std::vector<float> pts;
    int32_t npts = 0;
    // 1 when the path is closed.
    int8_t closed = 0;
    // Min x, min y, max x, max y.
    std::array<float, 4> bounds{};
    std::unique_ptr<SvgPath> next;
};

struct SvgShape {
    SvgShape() = default;
    SvgShape(const SvgShape&) = delete;
    SvgShape& operator=(const SvgShape&) = delete;
    // Frees the rest of the list without recursing once per shape.
    ~SvgShape();

    // The element's id, zero-terminated unless it fills all 64 bytes.
    std::array<char, 64> id{};
    SvgPaint fill;
    SvgPaint stroke;
    float opacity = 1.f;
    float stroke_width = 1.f;
    float stroke_dash_offset = 0.f;
    std::array<float, 8> stroke_dash_array{};
    int8_t stroke_dash_count = 0;
    // 0 miter, 1 round, 2 bevel.
    int8_t stroke_line_join = 0;
    // 0 butt, 1 round, 2 square.
    int8_t stroke_line_cap = 0;
    float miter_limit = 4.f;
    // 0 non-zero, 1 even-odd.
    int8_t fill_rule = 0;
    // Bit 0: visible.
    uint8_t flags = 0;
    // Min x, min y, max x, max y.
    std::array<float, 4> bounds{};
    std::unique_ptr<SvgPath> paths;
    std::unique_ptr<SvgShape> next;
};

struct SvgImage {
    float width = 0.f;
    float height = 0.f;
    std::unique_ptr<SvgShape> shapes;
};

} // namespace Plyvex
