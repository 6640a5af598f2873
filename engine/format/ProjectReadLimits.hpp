#pragma once

// Limits that keep a hostile project file from exhausting the reader.

#include "engine/format/ExpatParser.hpp"
#include "engine/utils/ZipArchive.hpp"

#include <cstddef>
#include <cstdint>

namespace Plyvex {

struct ProjectReadLimits {
    // Model elements of all model files of a project together: a project
    // reads at about 100 bytes of peak memory per vertex or triangle element
    // (98 measured on a million-triangle project), so 2^25 elements keep the
    // reader near 3 GiB; a load shares one count between its files.
    ExpatLimits model_xml{64, uint64_t(1) << 25};
    ExpatLimits config_xml{64, uint64_t(1) << 24};
    // Largest model entry streamed through the parser.
    uint64_t model_entry_bytes = uint64_t(4) << 30;
    // Largest configuration entry read into memory.
    uint64_t config_entry_bytes = zip_memory_entry_limit;
    // Most bytes one load copies into the backup folder (plate files and
    // attachments): a small archive of repeated entries must not fill the
    // shared temporary folder.
    uint64_t backup_total_bytes = uint64_t(512) << 20;
    // Deepest component nesting and most mesh parts one object may flatten to.
    size_t component_depth = 32;
    size_t flattened_parts = 1000000;
};

} // namespace Plyvex
