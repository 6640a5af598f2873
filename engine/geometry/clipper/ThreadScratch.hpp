#pragma once

namespace Plyvex::ClipperEngine {

// Frees what the clipping engine keeps on the calling thread for its next
// clipper there (the sweep's containers, a spare edge block). A worker calls
// it between independent pieces of work: kept on every worker, the scratch
// of their last clippings stayed resident beside the results that followed.
void release_thread_scratch() noexcept;

} // namespace Plyvex::ClipperEngine
