#pragma once

#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/geometry/clipper/OffsetBuilder.hpp"

#include <cstddef>

// Every clipping and offset run of the operation layer goes through these: a
// failed run throws the engine's exception instead of passing as an empty
// result, which would silently drop a region of a printed layer.
namespace Plyvex::ops {

// Throws ClipperLib::clipperException when the run did not succeed.
void require_run(bool succeeded);

void execute_checked(ClipperLib::Clipper& clipper, ClipperLib::ClipType type,
                     ClipperLib::Paths& out, ClipperLib::FillRule subject_fill,
                     ClipperLib::FillRule clip_fill);
void execute_checked(ClipperLib::Clipper& clipper, ClipperLib::ClipType type,
                     ClipperLib::PolyTree& out, ClipperLib::FillRule subject_fill,
                     ClipperLib::FillRule clip_fill);
void run_checked(ClipperLib::OffsetBuilder& builder, ClipperLib::Paths& out, double delta);

// Test seam: while one is alive, the checked run numbered `index` on this
// thread (0 = the next one) counts as failed, whatever the engine returned.
class ScopedRunFailure {
public:
    explicit ScopedRunFailure(size_t index);
    ~ScopedRunFailure();
    ScopedRunFailure(const ScopedRunFailure&) = delete;
    // Whether the chosen run came and was failed.
    bool fired() const;
    ScopedRunFailure& operator=(const ScopedRunFailure&) = delete;
};

} // namespace Plyvex::ops
