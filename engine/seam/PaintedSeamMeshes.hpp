#pragma once

// The triangles of an object painted as seam enforcers and blockers, gathered
// into two meshes with box trees, and the tests of a point against them.

#include "engine/seam/SeamRecords.hpp"

namespace Plyvex {

class PrintObject;

// Fills the painted part of a fresh record: every volume's facets painted 1
// (enforcer) and 2 (blocker), through the volume's matrix and the object's
// centred transformation (mirroring transforms keep the winding), with a box
// tree over each mesh. Runs on the calling thread.
void collect_painted_seam_meshes(SeamModelInfo& info, const PrintObject& object);

// Whether some enforcer (blocker) triangle comes strictly closer than
// `radius` (mm) to `point`; false without painting.
bool near_seam_enforcers(const SeamModelInfo& info, const Vec3f& point, float radius);
bool near_seam_blockers(const SeamModelInfo& info, const Vec3f& point, float radius);

} // namespace Plyvex
