/*
 * Every add here wraps its container in a path_source and forwards it to the engine's add_source,
 * so all container types share the same point checks, edge allocation and exceptions.
 */
#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/geometry/clipper/PathSource.hpp"

namespace Plyvex::ClipperEngine {

using ClipperLib::path_source;

ClipperBase<ClipperLib::PointTraits>& BatchedAdds<ClipperLib::PointTraits>::clipper() {
    // The downcast is valid because ClipperBase<PointTraits> derives from this class; on a
    // BatchedAdds object that is not its base part it would be undefined behaviour.
    return static_cast<ClipperBase<ClipperLib::PointTraits>&>(*this);
}

bool BatchedAdds<ClipperLib::PointTraits>::add_expolygon(const ExPolygon& region, PathRole role,
                                                         bool closed) {
    return clipper().add_source(path_source(region), role, closed);
}

bool BatchedAdds<ClipperLib::PointTraits>::add_expolygons(const ExPolygons& regions, PathRole role,
                                                          bool closed) {
    return clipper().add_source(path_source(regions), role, closed);
}

bool BatchedAdds<ClipperLib::PointTraits>::add_polygons(const Polygons& polygons, PathRole role,
                                                        bool closed) {
    return clipper().add_source(path_source(polygons), role, closed);
}

bool BatchedAdds<ClipperLib::PointTraits>::add_paths(const std::vector<Points>& paths,
                                                     PathRole role, bool closed) {
    return clipper().add_source(path_source(paths), role, closed);
}

bool BatchedAdds<ClipperLib::PointTraits>::add_polylines(const Polylines& polylines, PathRole role,
                                                         bool closed) {
    // With closed false, a polyline whose points all coincide is skipped, while one that keeps two
    // or more points throws if role is Clip.
    return clipper().add_source(path_source(polylines), role, closed);
}

} // namespace Plyvex::ClipperEngine
