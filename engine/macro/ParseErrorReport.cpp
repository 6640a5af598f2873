/*
 * Turns the position and tag of a failure into report text: a line number with a message, the
 * failing line and a caret. The position must point into the buffer of the template, or just past
 * its end, because line and column come from pointer subtraction. Reports are appended to what the
 * context already holds.
 */
#include "engine/macro/MacroGrammar.hpp"
#include "engine/macro/MyContext.hpp"

#include <boost/locale/encoding_utf.hpp>

#include <algorithm>

namespace Plyvex::client {

void MyContext::report_parse_error(std::string_view tmpl, const char* position,
                                   const std::string& tag) {
    const auto offset = size_t(position - tmpl.data());
    const std::string_view before = tmpl.substr(0, offset);
    // Only line feeds end lines: a carriage return stays part of the echoed line.
    const size_t line = 1 + size_t(std::count(before.begin(), before.end(), '\n'));
    const size_t last_break = before.rfind('\n');
    const size_t line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
    // The search starts at the failure itself, so a failure on a line feed reports the line which
    // that feed ends.
    size_t line_end = tmpl.find('\n', offset);
    if (line_end == std::string_view::npos)
        line_end = tmpl.size();

    error_text += "Parsing error at line ";
    error_text += std::to_string(line);
    // A leading '*' marks a finished message: "*Division by zero" is reported as ": Division by
    // zero". Other tags are keys into the message table and are printed as they are when it has no
    // entry.
    if (!tag.empty() && tag.front() == '*') {
        error_text += ": ";
        error_text.append(tag, 1);
    } else {
        const auto& messages = rule_error_messages();
        const auto it = messages.find(tag);
        if (it != messages.end()) {
            error_text += ". ";
            error_text += it->second;
        } else {
            error_text += ". Expecting tag ";
            error_text += tag;
        }
    }
    error_text += '\n';
    // The line is echoed as valid UTF-8: what does not decode is left out.
    const char* first = tmpl.data() + line_start;
    error_text += boost::locale::conv::utf_to_utf<char>(first, tmpl.data() + line_end,
                                                        boost::locale::conv::skip);
    error_text += '\n';
    error_text.append(offset - line_start, ' ');
    error_text += "^\n";
}

} // namespace Plyvex::client
