/*
 * Prints the engine's setting descriptions that match a search text. list_settings filters them
 * and describe writes each match, with small helpers that shape the default, the limits and the
 * tooltip. Parts that a setting lacks are left out together with their punctuation.
 */
#include "tools/slicecli/SettingsList.hpp"

#include <stratum/SettingDescriptions.h>

#include <algorithm>
#include <cctype>
#include <locale>
#include <sstream>

namespace slicecli {

namespace {

// Multi-line defaults (G-code templates) stay on their setting's line.
std::string one_line(const std::string& text) {
    std::string line;
    for (char c : text) {
        // A line break becomes a visible backslash and n, and carriage returns are dropped, so CR
        // LF gives one mark and not two.
        if (c == '\n')
            line += "\\n";
        else if (c != '\r')
            line += c;
    }
    // An empty default is shown as a pair of quotes, since "default " with nothing after it would
    // look cut off.
    return line.empty() ? "\"\"" : line;
}

std::string lower(std::string text) {
    // The cast matters for bytes above 127, as tolower is undefined for negative char values.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string number(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    // The stream's default precision gives six significant digits without trailing zeros, so 0.05
    // prints as "0.05" and 100 as "100".
    text << value;
    return text.str();
}

std::string limits(const stratum::SettingDescription& setting) {
    // The test is whether a limit is present, not its value, so a minimum of 0 is still shown.
    const std::string low = setting.minimum ? number(*setting.minimum) : std::string();
    const std::string high = setting.maximum ? number(*setting.maximum) : std::string();
    // The minimum itself is not allowed here: 0 and 100 give "above 0, at most 100", where an
    // ordinary pair gives "0 to 100".
    if (setting.above_minimum)
        return high.empty() ? "above " + low : "above " + low + ", at most " + high;
    if (!low.empty() && !high.empty())
        return low + " to " + high;
    if (!low.empty())
        return "at least " + low;
    return high.empty() ? std::string() : "at most " + high;
}

// The first sentence of a tooltip, on one line.
std::string short_description(const std::string& tooltip) {
    std::string text;
    for (size_t k = 0; k < tooltip.size(); ++k) {
        const char c = tooltip[k];
        // A full stop ends the sentence only before a blank, a line break or the end, so "Use 0.4
        // mm. Then" yields "Use 0.4 mm." with the number whole. The size test comes first to keep
        // k + 1 in range.
        if (c == '\n' || (c == '.' && (k + 1 == tooltip.size() || tooltip[k + 1] == ' ' ||
                                       tooltip[k + 1] == '\n'))) {
            if (c == '.')
                text += c;
            break;
        }
        text += c;
    }
    return text;
}

void describe(std::ostream& out, const stratum::SettingDescription& setting) {
    out << setting.key << "  \"" << (setting.label.empty() ? setting.key : setting.label) << "\"  "
        << setting.type;
    if (!setting.unit.empty())
        out << " in " << setting.unit;
    out << ", default " << one_line(setting.default_value);
    if (const std::string range = limits(setting); !range.empty())
        out << ", " << range;
    if (!setting.choices.empty()) {
        // The wording tells a closed list from mere suggestions, where other values are accepted
        // too.
        out << (setting.choicesOnly ? "; one of " : "; for example ");
        for (size_t k = 0; k < setting.choices.size(); ++k) {
            const auto& [value, label] = setting.choices[k];
            // "1 mm" names its value already; "outer_only" needs its label.
            out << (k ? ", " : "");
            // rfind with position 0 tests only the start of the label. An empty value matches
            // every label, so its label is printed alone.
            if (label.rfind(value, 0) == 0)
                out << label;
            else
                out << value << " (" << label << ")";
        }
    }
    out << "\n";
    if (const std::string about = short_description(setting.description); !about.empty())
        out << "    " << about << "\n";
}

} // namespace

size_t list_settings(std::ostream& out, const std::string& pattern) {
    const std::string wanted = lower(pattern);
    size_t listed = 0;
    for (const stratum::SettingDescription& setting : stratum::settingDescriptions()) {
        // A setting is skipped only when both key and label miss. An empty pattern is found in
        // every text, so it lists everything.
        if (lower(setting.key).find(wanted) == std::string::npos &&
            lower(setting.label).find(wanted) == std::string::npos)
            continue;
        describe(out, setting);
        ++listed;
    }
    // Zero tells the caller that nothing matched; no message is written here.
    return listed;
}

} // namespace slicecli
