// The SVG records of an embossed shape against their baseline.

#include "baseline/CompareSvg.hpp"

#include "baseline/CompareKey.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace kvbaseline {

namespace {

// The records of a linked list from its head, in list order.
template <class Record>
std::vector<const Record*> svg_list(const Record* head) {
    // The list is flattened so that its records can be matched by position like any other run. The
    // pointers are borrowed: the nodes stay owned by the next links, so the result is valid only
    // while the entity lives unchanged. A null head gives an empty vector.
    std::vector<const Record*> records;
    for (const Record* record = head; record != nullptr; record = record->next.get())
        records.push_back(record);
    return records;
}

// Adapts a comparison that takes a record by reference to the pointers made by svg_list. The
// dereference needs no null check because that loop stops before it would store a null.
template <class Record, class Compare>
auto svg_linked(Compare compare) {
    return [compare](const Json& element, const Record* record, CompareContext& context) {
        return compare(element, *record, context);
    };
}

// Gives compare_value a fixed float signature, so that it can be passed by name as the element
// callback for path points.
bool compare_svg_float(const Json& element, float value, CompareContext& context) {
    return compare_value(element, value, context);
}

// The calls sit in a braced list, which C++ evaluates from left to right and in full before
// all_agree runs. Both differences are therefore reported, in the order written, without the &&
// pattern. The other all_agree calls here rely on the same rule.
bool compare_svg_stop(const Json& baseline, const Plyvex::SvgGradientStop& entity,
                      CompareContext& context) {
    return all_agree({compare_key(baseline, "color", entity.color, context),
                      compare_key(baseline, "offset", entity.offset, context)});
}

// Copies a fixed array into a vector of the requested element type. Widening to double is exact,
// so a float 0.1 arrives as about 0.10000000149 and not as the double nearest to 0.1.
template <class Float, size_t N>
std::vector<Float> svg_numbers(const std::array<float, N>& values) {
    return std::vector<Float>(values.begin(), values.end());
}

} // namespace

// The length is bounded by the array, so an id that fills it without a zero byte is taken whole
// and nothing behind the buffer is read.
std::string svg_shape_id(const Plyvex::SvgShape& shape) {
    return std::string(shape.id.data(), strnlen(shape.id.data(), shape.id.size()));
}

// The count is raised to zero before the cast, since a negative int would turn into a huge size_t.
// The doubling then happens in size_t. With npts 5 and a buffer of 8 floats the result is min(10,
// 8) = 8; with npts -3 it is 0.
size_t svg_path_floats(const Plyvex::SvgPath& path) {
    return std::min(size_t(std::max(path.npts, 0)) * 2, path.pts.size());
}

size_t svg_gradient_stops(const Plyvex::SvgGradient& gradient) {
    return std::min(size_t(std::max(gradient.nstops, 0)), gradient.stops.size());
}

bool compare_svg_image(const Json& baseline, const Plyvex::SvgImage& entity,
                       CompareContext& context) {
    // The vector has to outlive the comparison, because compare_key_run works on its pointers. It
    // is therefore a named local and not built inside the call.
    const std::vector<const Plyvex::SvgShape*> shapes = svg_list(entity.shapes.get());
    return all_agree({compare_key(baseline, "width", entity.width, context),
                      compare_key(baseline, "height", entity.height, context),
                      compare_key_run(baseline, "shape", shapes, !shapes.empty(),
                                      svg_linked<Plyvex::SvgShape>(compare_svg_shape), context)});
}

// Stroke settings are compared even if the stroke paint draws nothing, and the dash array is
// compared over its full length, not just up to stroke_dash_count. Unused dash entries therefore
// count as well.
bool compare_svg_shape(const Json& baseline, const Plyvex::SvgShape& entity,
                       CompareContext& context) {
    const std::vector<const Plyvex::SvgPath*> paths = svg_list(entity.paths.get());
    return all_agree(
        {compare_key(baseline, "id", svg_shape_id(entity), context),
         compare_key_record(baseline, "fill", entity.fill, compare_svg_paint, context),
         compare_key_record(baseline, "stroke", entity.stroke, compare_svg_paint, context),
         compare_key(baseline, "opacity", entity.opacity, context),
         compare_key(baseline, "strokeWidth", entity.stroke_width, context),
         compare_key(baseline, "strokeDashOffset", entity.stroke_dash_offset, context),
         compare_key(baseline, "strokeDashArray", svg_numbers<float>(entity.stroke_dash_array),
                     context),
         compare_key(baseline, "strokeDashCount", entity.stroke_dash_count, context),
         compare_key(baseline, "strokeLineCap", entity.stroke_line_cap, context),
         compare_key(baseline, "miterLimit", entity.miter_limit, context),
         compare_key(baseline, "fillRule", entity.fill_rule, context),
         compare_key(baseline, "flags", entity.flags, context),
         compare_key(baseline, "bounds", svg_numbers<float>(entity.bounds), context),
         compare_key_run(baseline, "paths", paths, !paths.empty(),
                         svg_linked<Plyvex::SvgPath>(compare_svg_path), context)});
}

bool compare_svg_path(const Json& baseline, const Plyvex::SvgPath& entity,
                      CompareContext& context) {
    // A view into the point buffer without a copy. Floats behind the used part are left out, while
    // npts itself is compared unclamped below, so a count that does not fit the buffer still shows
    // as a difference.
    const std::span<const float> points(entity.pts.data(), svg_path_floats(entity));
    return all_agree(
        {compare_key_run(baseline, "pts", points, !points.empty(), compare_svg_float, context),
         compare_key(baseline, "npts", entity.npts, context),
         compare_key(baseline, "closed", entity.closed, context),
         compare_key(baseline, "bounds", svg_numbers<float>(entity.bounds), context)});
}

// The type in entity, not the one in the baseline, decides which further key is compared. If the
// baseline holds a colour paint and entity a gradient, the type differs and "gradient" is then
// looked for. Types other than 1, 2 and 3 end with the type comparison.
bool compare_svg_paint(const Json& baseline, const Plyvex::SvgPaint& entity,
                       CompareContext& context) {
    const bool same_type = compare_key(baseline, "type", entity.type, context);
    if (entity.type == 1)
        return compare_key(baseline, "color", entity.color, context) && same_type;
    if (entity.type == 2 || entity.type == 3)
        return compare_key_pointer(baseline, "gradient", entity.gradient.get(),
                                   compare_svg_gradient, context) &&
               same_type;
    return same_type;
}

bool compare_svg_gradient(const Json& baseline, const Plyvex::SvgGradient& entity,
                          CompareContext& context) {
    // Stops beyond the count in use are not compared, so leftovers in the buffer cannot cause a
    // difference. As with the path points, nstops is compared separately with its raw value.
    const std::span<const Plyvex::SvgGradientStop> stops(entity.stops.data(),
                                                         svg_gradient_stops(entity));
    return all_agree(
        {compare_key(baseline, "xform", svg_numbers<double>(entity.xform), context),
         compare_key(baseline, "spread", entity.spread, context),
         compare_key(baseline, "fx", entity.fx, context),
         compare_key(baseline, "fy", entity.fy, context),
         compare_key(baseline, "nstops", entity.nstops, context),
         compare_key_run(baseline, "stops", stops, !stops.empty(), compare_svg_stop, context)});
}

} // namespace kvbaseline
