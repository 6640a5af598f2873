#include "engine_api/SliceMessages.hpp"

#include "engine/utils/TranslateText.hpp"

#include <iomanip>
#include <locale>
#include <sstream>

namespace stratum {

std::string conflict_message(const Plyvex::PathConflictReport& conflict) {
    // The host splits the text at the "#", "$" and "@" marks.
    std::ostringstream height;
    height.imbue(std::locale::classic());
    height << std::fixed << std::setprecision(2) << conflict.height;
    return Plyvex::translate_text("Conflicts of gcode paths have been found at layer# ") +
           std::to_string(conflict.layer + 1) + ", #height$ " + height.str() +
           " mm.$ Please separate the conflicted objects further@" + conflict.first_name;
}

std::string failure_text(const std::string& message, uint64_t engine_object_id, int64_t host_id) {
    std::string text = message + "@";
    if (engine_object_id != 0)
        text += std::to_string(host_id);
    return text;
}

} // namespace stratum
