#pragma once
// The print settings a user can give with --set, each with its label, a short
// description, its type, default, unit, limits and choices.

#include <ostream>
#include <string>

namespace slicecli {

// Two lines per setting whose key or label contains `pattern` in any letter
// case (all when empty), in key order; the number of settings listed.
size_t list_settings(std::ostream& out, const std::string& pattern);

} // namespace slicecli
