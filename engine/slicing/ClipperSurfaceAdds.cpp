/*
 * Wraps a list of surfaces, held by value or by pointer, in a path source and hands it to the
 * clipper with its role and closed flag, returning the clipper's answer.
 */
#include "engine/slicing/ClipperSurfaceAdds.hpp"

#include "engine/geometry/clipper/PathSource.hpp"

namespace Plyvex {

bool add_surfaces(ClipperLib::Clipper& clipper, const std::vector<Surface>& surfaces,
                  ClipperLib::PathRole role, bool closed) {
    return clipper.add_source(ClipperLib::path_source(surfaces), role, closed);
}

bool add_surface_pointers(ClipperLib::Clipper& clipper, const std::vector<Surface*>& surfaces,
                          ClipperLib::PathRole role, bool closed) {
    return clipper.add_source(ClipperLib::path_source(surfaces), role, closed);
}

} // namespace Plyvex
