#pragma once
// The mesh library's progress and error texts reach the process logger, like
// every other message of the engine, instead of the console.

namespace stratum {

// Installs the mesh library's log hooks once per process: progress texts
// become debug lines, error texts warnings. Texts are gathered per thread
// until their line ends, so "Computing bounding box... " and its "Done." stay
// one line. Safe to call from any thread, any number of times.
void route_mesh_log_to_logger();

} // namespace stratum
