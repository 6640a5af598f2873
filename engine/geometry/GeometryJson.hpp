#pragma once

// The JSON value forms of geometry in the print's cached data: a point list
// is one flat array x0, y0, x1, y1, ...; an ExPolygon is {"contour", "holes"};
// a polyline is {"points", "arc_fitting"} with one object per fitted span.
// Readers take members through at() only: a missing member raises the JSON
// library's out_of_range error, a value of the wrong kind its type_error, and
// a number out of the range of its field InvalidArgument.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/FittedArc.hpp"
#include "engine/geometry/Polyline.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>

namespace Plyvex {

nlohmann::json points_to_json(const Points& points);
// A trailing odd element is ignored.
Points points_from_json(const nlohmann::json& j);

nlohmann::json expolygon_to_json(const ExPolygon& expolygon);
ExPolygon expolygon_from_json(const nlohmann::json& j);

nlohmann::json fitted_arc_to_json(const FittedArc& arc);
FittedArc fitted_arc_from_json(const nlohmann::json& j);

// "arc_data" is written only for a real arc; without it the arc stays empty.
nlohmann::json fitted_span_to_json(const FittedSpan& span);
FittedSpan fitted_span_from_json(const nlohmann::json& j);

nlohmann::json polyline_to_json(const Polyline& polyline);
Polyline polyline_from_json(const nlohmann::json& j);

// The member `key` of object j as an integer of type T; InvalidArgument when
// it is not an integer or does not fit.
template <class T>
T json_integer_member(const nlohmann::json& j, std::string_view key);

} // namespace Plyvex
