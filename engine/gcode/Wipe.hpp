#pragma once

// The wipe of a retraction: the nozzle runs back along the last extrusion while part of the
// filament is pulled in, so the ooze lands on printed material instead of the next travel.
// Extrusion emission leaves the path behind; the next travel or retraction uses it up.

#include "engine/geometry/Polyline.hpp"

#include <string>
#include <utility>

namespace Plyvex {

class GCodeComposer;

class Wipe {
public:
    // Set at tool setup when a used extruder wipes.
    bool enabled = false;
    // Where to wipe along, in print order of the wipe (empty: nothing to wipe).
    Polyline path;

    void reset_path() {
        path.points.clear();
        path.fitting.clear();
    }

    // (length to retract before the wipe, length to retract during it), mm of filament.
    static std::pair<double, double> retract_lengths(const GCodeComposer& composer,
                                                     bool toolchange);
    // The wipe moves retracting `retract_length` along the first `wipe_distance` of the
    // path; leaves the composer's last position at the wipe's end and empties the path.
    std::string wipe(GCodeComposer& composer, double retract_length, bool toolchange,
                     bool last_retraction);
};

} // namespace Plyvex
