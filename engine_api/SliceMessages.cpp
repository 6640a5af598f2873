/*
 * Builds the strings that carry path conflicts and slice failures to the host. Both conflict texts
 * format their height through one helper, so the same conflict shows the same figure in each. One
 * conflict text carries marks to split at, the other is a readable sentence, and the failure text
 * appends the object part to a finished message. No state is kept between calls.
 */
#include "engine_api/SliceMessages.hpp"

#include "engine/utils/TranslateFormat.hpp"
#include "engine/utils/TranslateText.hpp"

#include <cctype>
#include <iomanip>
#include <locale>
#include <sstream>

namespace stratum {

namespace {

// The classic locale keeps the decimal point a dot whatever the global locale is; 0.2 gives
// "0.20".
std::string conflict_height(const Plyvex::PathConflictReport& conflict) {
    std::ostringstream height;
    height.imbue(std::locale::classic());
    height << std::fixed << std::setprecision(2) << conflict.height;
    return height.str();
}

} // namespace

std::string conflict_message(const Plyvex::PathConflictReport& conflict) {
    // The host splits the text at the "#", "$" and "@" marks.
    return Plyvex::translate_text("Conflicts of gcode paths have been found at layer# ") +
           std::to_string(conflict.layer + 1) + ", #height$ " + conflict_height(conflict) +
           " mm.$ Please separate the conflicted objects further@" + conflict.first_name;
}

std::string conflict_failure_message(const Plyvex::PathConflictReport& conflict) {
    // A party without a name (an STL file's object) is named by what it is.
    const auto named = [](const std::string& name) {
        return name.empty() ? Plyvex::translate_text("an object")
                            : Plyvex::translate_format("the object \"%1%\"", {name});
    };
    const std::string first = conflict.first_object == nullptr
                                  ? Plyvex::translate_text("The prime tower")
                                  : named(conflict.first_name);
    const std::string advice =
        conflict.first_object == nullptr
            ? Plyvex::translate_text("move the tower (wipe_tower_x, wipe_tower_y) or the object.")
            : Plyvex::translate_text("move them further apart.");
    std::string text =
        Plyvex::translate_format("%1% and %2% print through each other at a height of %3% mm: ",
                                 {first, named(conflict.second_name), conflict_height(conflict)}) +
        advice;
    // The sentence may start with "an object" or "the object". The cast is needed because toupper
    // is undefined for negative char values.
    text.front() = char(std::toupper(static_cast<unsigned char>(text.front())));
    return text;
}

std::string failure_text(const std::string& message, uint64_t engine_object_id, int64_t host_id) {
    std::string text = message + "@";
    // The engine id only decides whether an object is named: engine id 7 with host id 3 ends in
    // "@3", engine id 0 in a bare "@".
    if (engine_object_id != 0)
        text += std::to_string(host_id);
    return text;
}

} // namespace stratum
