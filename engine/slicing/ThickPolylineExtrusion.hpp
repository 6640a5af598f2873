#pragma once

#include "engine/geometry/ThickPolyline.hpp"
#include "engine/slicing/ExtrusionEntity.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/Flow.hpp"

namespace Plyvex {

// Cuts a variable-width centre line into paths within which the width varies
// by at most the tolerance (units); each path gets the flow of its mean width.
// Throws InvalidArgument for a tolerance that is not positive, and the flow
// errors for a piece too narrow to extrude.
ExtrusionPaths thick_polyline_to_extrusion_paths(const ThickPolyline& thick_polyline,
                                                 ExtrusionRole role, const Flow& flow,
                                                 float tolerance);

// One path per segment (split where a segment's own width change exceeds the
// tolerance), merged while the widths stay within the merge tolerance (units).
ExtrusionMultiPath thick_polyline_to_multi_path(const ThickPolyline& thick_polyline,
                                                ExtrusionRole role, const Flow& flow,
                                                float tolerance, float merge_tolerance);

// Appends, per thick polyline, its paths, or one loop when they close on
// themselves. The list owns what is appended.
void thick_polylines_to_extrusions(const ThickPolylines& thick_polylines, ExtrusionRole role,
                                   const Flow& flow, ExtrusionEntitiesPtr& out);

} // namespace Plyvex
