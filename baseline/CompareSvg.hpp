#pragma once

// Comparison of the parsed SVG image of an embossed shape with its "nsvgimage"
// record: the image, its shapes in list order, each shape's paints and paths,
// and the gradients of gradient paints with their stops. The line join of a
// shape is not recorded and not compared.

#include "baseline/CompareContext.hpp"

#include "engine/model/SvgImage.hpp"

namespace kvbaseline {

bool compare_svg_image(const Json& baseline, const Plyvex::SvgImage& entity,
                       CompareContext& context);
bool compare_svg_shape(const Json& baseline, const Plyvex::SvgShape& entity,
                       CompareContext& context);
bool compare_svg_path(const Json& baseline, const Plyvex::SvgPath& entity, CompareContext& context);
// "type", then "color" for a colour paint or "gradient" for a gradient paint.
bool compare_svg_paint(const Json& baseline, const Plyvex::SvgPaint& entity,
                       CompareContext& context);
bool compare_svg_gradient(const Json& baseline, const Plyvex::SvgGradient& entity,
                          CompareContext& context);

// The id text up to its first zero byte, at most 64 bytes.
std::string svg_shape_id(const Plyvex::SvgShape& shape);
// The floats in use: 2 x npts of the point buffer, never past its end.
size_t svg_path_floats(const Plyvex::SvgPath& path);
// The stops in use: nstops, never past the stop buffer.
size_t svg_gradient_stops(const Plyvex::SvgGradient& gradient);

} // namespace kvbaseline
