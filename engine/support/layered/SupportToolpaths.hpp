#pragma once

// The last stage of support generation: every installed support layer is
// turned into extrusions. Raft layers are filled on their own; above them
// each support height gathers the records of every kind that end there,
// merges what can print in one pass, fills each with the filler, flow,
// angle, density and role of its kind (contact loops around top contacts),
// and cuts its extrusions where thinner layers of another kind lie below.

#include "engine/support/layered/SupportLayerInstall.hpp"

namespace Plyvex {

class PrintObject;
struct SupportGenParams;

// Fills the support_fills and support_islands of the object's support
// layers from the record lists of one run (sorted by print_z). The classic
// generator (params.variant Classic) and the tree supports differ in the
// points their params' variant selects. Parallel over the support layers.
// Throws what the fillers throw for a pattern they cannot fill at all (a
// filler not built) and the flow errors; a region a filler fails on gets no
// lines.
void build_support_toolpaths(PrintObject& object, const SupportGenParams& params,
                             const SupportGenLayerLists& lists);

// The contact angle (radians) turned, in whole degrees, to whichever of it
// and it + 90 degrees crosses the bridge above (radians) the most; the angle
// itself when both cross it alike.
float contact_angle_across_bridge(float angle, double bridge_angle);

} // namespace Plyvex
