/*
 * Releases the calling thread's scratch with one call for each point type Clipper is instantiated
 * with here, then one for the spare edge block.
 */
#include "engine/geometry/clipper/ThreadScratch.hpp"

#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/geometry/clipper/ClipperZ.hpp"
#include "engine/geometry/clipper/EdgeStorage.hpp"

namespace Plyvex::ClipperEngine {

void release_thread_scratch() noexcept {
    Clipper<ClipperLib::PointTraits>::release_thread_scratch();
    Clipper<ClipperLib_Z::ZPointTraits>::release_thread_scratch();
    release_spare_edge_block();
}

} // namespace Plyvex::ClipperEngine
