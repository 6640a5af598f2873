#pragma once

// Finds lines of the user's custom G-code that look like the comment tags the analyser
// reads, which would confuse the preview and the time estimate.

#include <string>
#include <utility>
#include <vector>

namespace Plyvex {

class PrintConfig;

// (display name of the custom G-code, offending comment without ';'), at most this many.
inline constexpr size_t max_reserved_keyword_reports = 5;
using ReservedKeywordReports = std::vector<std::pair<std::string, std::string>>;

// Appends the tag lines of `gcode` while `reports` holds fewer than the maximum.
void collect_reserved_keywords(ReservedKeywordReports& reports, const std::string& display_name,
                               const std::string& gcode);
// Every custom G-code of the print in a fixed order, with the tag table in use.
ReservedKeywordReports validate_custom_gcode(const PrintConfig& config);

} // namespace Plyvex
