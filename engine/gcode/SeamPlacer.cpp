/*
 * Forwards the seam calls to a pair of functions shared by all SeamPlacer objects, which install
 * replaces for the whole process. Until then there is no preparation and loops start at the
 * nearest point.
 */
#include "engine/gcode/SeamPlacer.hpp"

#include "engine/slicing/ExtrusionLoop.hpp"

namespace Plyvex {

namespace {

// Temporary stand-in: the nearest point, no overhang.
void nearest_point_start(const Layer&, ExtrusionLoop& loop, bool, const Point& last_pos,
                         float& seam_overhang, float, bool) {
    seam_overhang = 0;
    loop.split_at_point(last_pos, false, 0);
}

struct SeamStages {
    SeamPlacer::Preparer prepare;
    SeamPlacer::LoopStartChooser choose = nearest_point_start;
};

SeamStages& seam_stages() {
    static SeamStages stages;
    return stages;
}

} // namespace

void SeamPlacer::install(Preparer prepare, LoopStartChooser choose) {
    seam_stages().prepare = std::move(prepare);
    // An empty chooser brings back the default, as calling an empty std::function would throw.
    seam_stages().choose = choose ? std::move(choose) : LoopStartChooser(nearest_point_start);
}

void SeamPlacer::prepare(const Print& print, const std::function<void()>& cancel) {
    if (seam_stages().prepare)
        seam_stages().prepare(print, cancel);
    else
        cancel();
}

void SeamPlacer::choose_loop_start(const Layer& layer, ExtrusionLoop& loop, bool external_first,
                                   const Point& last_pos, float& seam_overhang,
                                   float backward_length, bool sloped) const {
    seam_stages().choose(layer, loop, external_first, last_pos, seam_overhang, backward_length,
                         sloped);
}

} // namespace Plyvex
