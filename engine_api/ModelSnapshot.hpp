#pragma once
// A binary snapshot of the model a slice was asked for (settings, meshes,
// transforms and paint), for tools outside the engine to replay or inspect.

#include <string>

namespace Plyvex {
class Model;
class DynamicPrintConfig;
} // namespace Plyvex

namespace stratum {

// The snapshot file that stratum::slice writes beside the recorded scene
// file `scene_file`, so that the scene a cached slice replays is kept.
std::string modelSnapshotPath(const std::string& scene_file);

// Writes the snapshot (version 101) of `model` with the model-level settings
// `settings` to `path`: only printable objects whose first instance is
// printable and inside the print volume, counted as written. A file that
// cannot be created is logged ("kvndSave error. [<path>]") and nothing else
// happens; never through a symbolic link, owner read/write only.
void writeModelSnapshot(const Plyvex::Model& model, const Plyvex::DynamicPrintConfig& settings,
                        const std::string& path);

} // namespace stratum
