/*
 * Converts geometry to JSON values and back, with one writer and one reader for each form. The
 * larger forms are built from the smaller: a polyline holds spans, a span may hold an arc, and all
 * coordinates pass through the same integer check. Readers test the kind and range of a value
 * before using it, because the JSON library's own conversions narrow numbers silently. Derived
 * values such as an arc's angles and length are restored as stored, not recomputed.
 */
#include "engine/geometry/GeometryJson.hpp"

#include "engine/utils/Exception.hpp"

#include <string>
#include <utility>

namespace Plyvex {

using nlohmann::json;

namespace {

template <class T>
T integer_value(const json& v, std::string_view what) {
    // Integers parsed from text are unsigned when not negative; those built
    // in memory keep the signedness they were given.
    const bool fits = v.is_number_unsigned()  ? std::in_range<T>(v.get<uint64_t>())
                      : v.is_number_integer() ? std::in_range<T>(v.get<int64_t>())
                                              : false;
    if (!fits)
        throw InvalidArgument("JSON value of \"" + std::string(what) + "\" is not an integer of " +
                              std::to_string(sizeof(T) * 8) + " bits: " + v.dump());
    return v.get<T>();
}

json point_to_json(const Point& p) {
    return json::array({p.x, p.y});
}

Point point_from_json(const json& j, std::string_view key) {
    // The key both finds the member and names it in the error. Elements after the second are
    // ignored.
    const json& v = j.at(key);
    return Point(integer_value<int32_t>(v.at(0), key), integer_value<int32_t>(v.at(1), key));
}

} // namespace

template <class T>
T json_integer_member(const json& j, std::string_view key) {
    return integer_value<T>(j.at(key), key);
}
// The template's body is in this source file, so other sources can link only against the types
// instantiated here; a new integer type needs its own line.
template int32_t json_integer_member<int32_t>(const json&, std::string_view);
template uint8_t json_integer_member<uint8_t>(const json&, std::string_view);
template uint16_t json_integer_member<uint16_t>(const json&, std::string_view);
template uint64_t json_integer_member<uint64_t>(const json&, std::string_view);

json points_to_json(const Points& points) {
    // Starts as an explicit array so that no points give [] rather than null, which the reader
    // rejects. The points (1, 2) and (3, 4) become [1, 2, 3, 4].
    json out = json::array();
    for (const Point& p : points) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
    return out;
}

Points points_from_json(const json& j) {
    // Without this test null or a plain number would pass as an empty list, since their sizes are
    // 0 and 1 and both halve to 0.
    if (!j.is_array())
        throw InvalidArgument("JSON point list is not an array: " + j.dump());
    Points out;
    const size_t count = j.size() / 2;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.emplace_back(integer_value<int32_t>(j.at(2 * i), "points"),
                         integer_value<int32_t>(j.at(2 * i + 1), "points"));
    return out;
}

json expolygon_to_json(const ExPolygon& expolygon) {
    json holes = json::array();
    for (const Polygon& hole : expolygon.holes)
        holes.push_back(points_to_json(hole.points));
    return {{"contour", points_to_json(expolygon.contour.points)}, {"holes", std::move(holes)}};
}

ExPolygon expolygon_from_json(const json& j) {
    ExPolygon out;
    out.contour.points = points_from_json(j.at("contour"));
    const json& holes = j.at("holes");
    // Iterating would not fail by itself on the wrong kind: null has no elements, and an object
    // would hand over its member values as holes.
    if (!holes.is_array())
        throw InvalidArgument("JSON \"holes\" is not an array: " + holes.dump());
    out.holes.reserve(holes.size());
    for (const json& hole : holes)
        out.holes.emplace_back(points_from_json(hole));
    return out;
}

json fitted_arc_to_json(const FittedArc& arc) {
    return {{"is_arc", arc.is_arc},
            {"length", arc.length},
            {"angle_radians", arc.angle_radians},
            {"polar_start_theta", arc.polar_start_theta},
            {"polar_end_theta", arc.polar_end_theta},
            {"start_point", point_to_json(arc.start_point)},
            {"end_point", point_to_json(arc.end_point)},
            {"direction", int32_t(arc.direction)},
            {"radius", arc.radius},
            {"center", point_to_json(arc.center)}};
}

FittedArc fitted_arc_from_json(const json& j) {
    FittedArc arc;
    arc.is_arc = j.at("is_arc").get<bool>();
    arc.length = j.at("length").get<double>();
    arc.angle_radians = j.at("angle_radians").get<double>();
    arc.polar_start_theta = j.at("polar_start_theta").get<double>();
    arc.polar_end_theta = j.at("polar_end_theta").get<double>();
    arc.start_point = point_from_json(j, "start_point");
    arc.end_point = point_from_json(j, "end_point");
    const int32_t direction = json_integer_member<int32_t>(j, "direction");
    // Checked before the cast, because a cast to the enum accepts numbers that match no
    // enumerator, such as 3.
    if (direction < int32_t(ArcDirection::None) || direction > int32_t(ArcDirection::Clockwise))
        throw InvalidArgument("JSON arc direction out of range: " + std::to_string(direction));
    arc.direction = ArcDirection(direction);
    arc.radius = j.at("radius").get<double>();
    arc.center = point_from_json(j, "center");
    return arc;
}

json fitted_span_to_json(const FittedSpan& span) {
    json out = {{"start_index", span.start_index},
                {"end_index", span.end_index},
                {"path_type", int32_t(span.path_type)}};
    // Follows the arc's own flag, not path_type. The reader leaves a default arc, with is_arc
    // false, when the member is absent.
    if (span.arc_data.is_arc)
        out["arc_data"] = fitted_arc_to_json(span.arc_data);
    return out;
}

FittedSpan fitted_span_from_json(const json& j) {
    FittedSpan span;
    span.start_index = json_integer_member<uint64_t>(j, "start_index");
    span.end_index = json_integer_member<uint64_t>(j, "end_index");
    const int32_t type = json_integer_member<int32_t>(j, "path_type");
    // The path types start at 1, so a 0 is rejected here, although 0 is a valid arc direction.
    if (type < int32_t(SpanPathType::Linear) || type > int32_t(SpanPathType::ArcCounterClockwise))
        throw InvalidArgument("JSON span path type out of range: " + std::to_string(type));
    span.path_type = SpanPathType(type);
    if (j.contains("arc_data"))
        span.arc_data = fitted_arc_from_json(j.at("arc_data"));
    return span;
}

json polyline_to_json(const Polyline& polyline) {
    // Written even when there are no spans, because the reader requires the member and requires it
    // to be an array.
    json spans = json::array();
    for (const FittedSpan& span : polyline.fitting)
        spans.push_back(fitted_span_to_json(span));
    return {{"points", points_to_json(polyline.points)}, {"arc_fitting", std::move(spans)}};
}

Polyline polyline_from_json(const json& j) {
    Polyline out;
    out.points = points_from_json(j.at("points"));
    const json& spans = j.at("arc_fitting");
    if (!spans.is_array())
        throw InvalidArgument("JSON \"arc_fitting\" is not an array: " + spans.dump());
    out.fitting.reserve(spans.size());
    for (const json& span : spans)
        out.fitting.push_back(fitted_span_from_json(span));
    return out;
}

} // namespace Plyvex
