#pragma once

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Vec.hpp"
#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/geometry/clipper/OffsetBuilder.hpp"
#include "engine/geometry/clipper/PathSource.hpp"
#include "engine/geometry/ops/RunCheck.hpp"

#include <cmath>

// One clipping pass fed straight from the geometry containers, and the
// pieces the boolean and offset families share.
namespace Plyvex::ops {

using ClipperLib::ClipType;
using ClipperLib::EndType;
using ClipperLib::FillRule;
using ClipperLib::JoinType;
using ClipperLib::Path;
using ClipperLib::PathRole;
using ClipperLib::Paths;

using ClipperLib::EmptySource;
using ClipperLib::path_source;

// Whether the clip is first grown by safety_offset_delta.
enum class SafetyOffset : int32_t { No = 0, Yes = 1 };

// Every clip path grown on its own by this much (holes shrink) so that
// shapes meeting edge to edge leave no sliver.
inline constexpr float safety_offset_delta = 10.f;
inline constexpr double safety_offset_miter_limit = 3.0;

void append_paths_moving(Paths& destination, Paths& source);
// Coordinates rounded half away from zero.
void append_rounded_point(Points& points, const Vec2d& p);
// Takes the paths' point lists over (a Path is a Points).
Polygons paths_to_polygons(Paths&& paths);
Paths union_paths(const Paths& paths, FillRule fill);
Paths union_polygons_to_paths(const Polygons& polygons, FillRule fill);

// Sets the builder up for offsets by +-delta. companion is the arc tolerance
// for round joins, else the miter limit.
void configure_offset_builder(ClipperLib::OffsetBuilder& builder, double delta, JoinType join,
                              double companion);

// Every path offset on its own; a clockwise closed path (a hole) moves the
// opposite way and stays clockwise. Throws the engine's exception when a run
// fails.
template <class Source>
Paths raw_offset(const Source& source, double delta, JoinType join, double companion, EndType end) {
    ClipperLib::OffsetBuilder builder;
    configure_offset_builder(builder, delta, join, companion);
    Paths result;
    result.reserve(source.size());
    Paths piece;
    source.for_each([&](const Path& path) {
        builder.reset_paths();
        builder.add_path(path, join, end);
        const bool hole = end == EndType::ClosedPolygon && ClipperLib::path_signed_area(path) < 0;
        run_checked(builder, piece, hole ? -delta : delta);
        if (hole)
            for (Path& p : piece)
                std::reverse(p.begin(), p.end());
        append_paths_moving(result, piece);
    });
    return result;
}

template <class Source>
Paths safety_offset(const Source& clip) {
    return raw_offset(clip, double(safety_offset_delta), JoinType::Miter, safety_offset_miter_limit,
                      EndType::ClosedPolygon);
}

// One pass with the sources as given; a failed run throws the engine's
// exception.
template <class Subject, class Clip>
Paths clip_to_paths_direct(ClipType type, const Subject& subject, const Clip& clip, FillRule fill) {
    ClipperLib::Clipper clipper;
    clipper.add_source(subject, PathRole::Subject, true);
    clipper.add_source(clip, PathRole::Clip, true);
    Paths out;
    execute_checked(clipper, type, out, fill, fill);
    return out;
}

// run(clip) with the clip as given or, with the flag, grown by the safety
// offset into a temporary list of paths.
template <class Clip, class Run>
auto with_safety_offset(const Clip& clip, SafetyOffset safety, Run&& run) {
    if (safety != SafetyOffset::Yes)
        return run(clip);
    const Paths grown = safety_offset(clip);
    return run(path_source(grown));
}

template <class Subject, class Clip>
Paths clip_to_paths(ClipType type, const Subject& subject, const Clip& clip, FillRule fill,
                    SafetyOffset safety) {
    return with_safety_offset(
        clip, safety, [&](const auto& c) { return clip_to_paths_direct(type, subject, c, fill); });
}

template <class Subject, class Clip>
Polygons clip_to_polygons(ClipType type, const Subject& subject, const Clip& clip,
                          SafetyOffset safety) {
    return paths_to_polygons(clip_to_paths(type, subject, clip, FillRule::NonZero, safety));
}

} // namespace Plyvex::ops
