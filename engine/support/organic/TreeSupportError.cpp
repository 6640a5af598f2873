// The organic tree support's report of a problem that it works around.

#include "engine/support/organic/TreeSupportError.hpp"

#include "interfaces/scrivo/KVLog.h"

namespace Plyvex {

std::string tree_support_error_text(std::string_view text, bool critical) {
    std::string line = "Error: ";
    line += text;
    line += critical ? ", critical: 1" : ", critical: 0";
    return line;
}

void tree_support_error(std::string_view text, bool critical) {
    // The support works around what it reports: a note for its developers,
    // which a user can do nothing about.
    scrivo::KVLog::Instance().debug("{}", tree_support_error_text(text, critical));
}

} // namespace Plyvex
