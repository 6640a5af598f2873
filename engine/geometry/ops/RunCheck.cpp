/*
 * Turns a failed clipping or offset run into an exception and lets a test force one such failure.
 * The wrappers hand the engine's result to require_run, which also consults a per-thread countdown
 * armed by ScopedRunFailure. The engine has already run by then, so out may have been written when
 * the exception leaves.
 */
#include "engine/geometry/ops/RunCheck.hpp"

#include <optional>

namespace Plyvex::ops {
namespace {

// Runs left before the forced failure; empty when no failure is pending.
thread_local std::optional<size_t> runs_before_failure;
// Kept apart from the countdown, which is empty both before arming and after firing.
thread_local bool failure_fired = false;

bool forced_failure() {
    if (!runs_before_failure)
        return false;
    // Armed with 2, the countdown lets two runs pass and fails the third, then disarms itself.
    if (*runs_before_failure > 0) {
        --*runs_before_failure;
        return false;
    }
    runs_before_failure.reset();
    failure_fired = true;
    return true;
}

} // namespace

void require_run(bool succeeded) {
    // forced_failure is asked first, so a run that the engine itself failed still counts.
    if (forced_failure() || !succeeded)
        throw ClipperLib::clipperException("Clipping run failed");
}

void execute_checked(ClipperLib::Clipper& clipper, ClipperLib::ClipType type,
                     ClipperLib::Paths& out, ClipperLib::FillRule subject_fill,
                     ClipperLib::FillRule clip_fill) {
    require_run(clipper.execute_to_paths(type, out, subject_fill, clip_fill));
}

void execute_checked(ClipperLib::Clipper& clipper, ClipperLib::ClipType type,
                     ClipperLib::PolyTree& out, ClipperLib::FillRule subject_fill,
                     ClipperLib::FillRule clip_fill) {
    require_run(clipper.execute_to_tree(type, out, subject_fill, clip_fill));
}

void run_checked(ClipperLib::OffsetBuilder& builder, ClipperLib::Paths& out, double delta) {
    require_run(builder.run(out, delta));
}

ScopedRunFailure::ScopedRunFailure(size_t index) {
    runs_before_failure = index;
    failure_fired = false;
}

ScopedRunFailure::~ScopedRunFailure() {
    runs_before_failure.reset();
    failure_fired = false;
}

bool ScopedRunFailure::fired() const {
    return failure_fired;
}

} // namespace Plyvex::ops
