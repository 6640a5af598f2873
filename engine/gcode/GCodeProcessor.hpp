#pragma once

// The analyser of finished G-code. What stands here so far: the reserved comment tags that
// the export writes and the analyser reads back, in both dialects.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Plyvex {

// Comment tags reserved for the structure of the G-code (written after ';').
enum class ReservedTag : uint8_t {
    Role,
    WipeStart,
    WipeEnd,
    Height,
    Width,
    LayerChange,
    ColorChange,
    Pause,
    CustomGCode,
    FirstLinePlaceholder,
    LastLinePlaceholder,
    EstimatedTimePlaceholder,
    LayerCountPlaceholder,
    ManualToolChange,
    DuringPrintExhaustFan,
    WipeTowerStart,
    WipeTowerEnd,
};
inline constexpr size_t reserved_tag_count = 17;

class GCodeProcessor {
public:
    // The spaced tag dialect (" FEATURE: ") when set, the plain one ("TYPE:") otherwise.
    // Process-wide; the export sets it before it writes anything.
    static bool vendor_dialect;

    // Text of a reserved tag in the current dialect.
    static std::string_view tag_text(ReservedTag tag);
    // Tags of the flushing sequences, the same in both dialects.
    static const std::array<std::string_view, 3> flush_tags;

    // Scans user G-code for comment lines that start with a reserved tag of the current
    // dialect and appends each such comment (without ';') to `found`, stopping once `found`
    // holds `max_count` entries (0 counts as 1). Returns whether any was found.
    static bool find_reserved_tags(std::string_view gcode, unsigned max_count,
                                   std::vector<std::string>& found);
};

} // namespace Plyvex
