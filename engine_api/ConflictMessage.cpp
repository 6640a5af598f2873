/*
 * Formats a path conflict as one text with marks for the host to split at.
 */
#include "engine_api/ConflictMessage.hpp"

#include "engine/utils/TranslateText.hpp"

#include <iomanip>
#include <locale>
#include <sstream>

namespace stratum {

std::string conflict_message(const Plyvex::PathConflictReport& conflict) {
    // The host splits the text at the "#", "$" and "@" marks.
    std::ostringstream height;
    // Keeps the decimal point whatever the global locale: a height of 1.2 is written as 1.20.
    height.imbue(std::locale::classic());
    height << std::fixed << std::setprecision(2) << conflict.height;
    // Layer index 4 is shown as layer 5.
    return Plyvex::translate_text("Conflicts of gcode paths have been found at layer# ") +
           std::to_string(conflict.layer + 1) + ", #height$ " + height.str() +
           " mm.$ Please separate the conflicted objects further@" + conflict.first_name;
}

} // namespace stratum
