#pragma once

// The organic tree support's report of a problem that it works around.

#include <string>
#include <string_view>

namespace Plyvex {

// "Error: <text>, critical: <0|1>", the line tree_support_error logs.
std::string tree_support_error_text(std::string_view text, bool critical);

// Logs the line above at debug level. Never throws and stops nothing; the
// caller decides what follows.
void tree_support_error(std::string_view text, bool critical);

// The same report under the name the growth driver uses.
inline void report_tree_error(std::string_view text, bool critical) {
    tree_support_error(text, critical);
}

} // namespace Plyvex
