#pragma once
// The print settings a user can give with --set, listed with their type,
// default, unit, limits and choices.

#include <ostream>
#include <string>

namespace slicecli {

// One line per setting whose key contains `pattern` (all when empty), in key
// order; the number of settings listed.
size_t list_settings(std::ostream& out, const std::string& pattern);

} // namespace slicecli
