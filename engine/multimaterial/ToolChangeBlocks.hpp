#pragma once

// Putting tower blocks together: joining two blocks into one and telling
// whether a block's text moves the machine at all.

#include "engine/print/WipeTowerResults.hpp"

#include <string_view>

namespace Plyvex {

// `first` followed by `second`, with a travel between them when the first
// does not end where the second starts. Heights, start, time and the tool
// before come from the first; the end, wipe and tool after from the second;
// the purge volumes add up.
ToolChangeBlock merge_blocks(const ToolChangeBlock& first, const ToolChangeBlock& second);

// Whether some complete line (ended by a newline) holds more than spaces and
// a comment.
bool has_effective_gcode(std::string_view text);

} // namespace Plyvex
