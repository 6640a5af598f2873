/*
 * Reads a nested number list in one pass: the outer brackets are stripped, then each closing
 * bracket ends a piece whose last opening bracket starts a row, and the row is cut at its commas.
 * Malformed input gives fewer rows or zeros.
 */
#include "engine/gcode/BracketedRows.hpp"

#include "engine/utils/NumberText.hpp"

namespace Plyvex {

namespace {

// As the C library's conversion: leading blanks and a plus sign allowed, anything else 0.
double field_value(std::string_view field) {
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t' ||
                              field.front() == '\n' || field.front() == '\r'))
        field.remove_prefix(1);
    // A plus before a minus is left in place, so that "+-5" is not read as -5.
    if (field.size() > 1 && field.front() == '+' && field[1] != '-')
        field.remove_prefix(1);
    return parse_double_decimal_point(field);
}

} // namespace

std::vector<std::vector<double>> parse_bracketed_rows(std::string_view text) {
    std::vector<std::vector<double>> rows;
    if (text.size() <= 3)
        return rows;
    const size_t open = text.find('[');
    const size_t close = text.rfind(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open)
        return rows;
    std::string_view rest = text.substr(open + 1, close - open - 1);
    // For [[1,2],[3,4]] the pieces are "[1,2" and ",[3,4"; the separating comma falls before the
    // bracket and is ignored.
    for (size_t end = rest.find(']'); end != std::string_view::npos; end = rest.find(']')) {
        const std::string_view piece = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        const size_t start = piece.rfind('[');
        if (start == std::string_view::npos)
            continue;
        const std::string_view row = piece.substr(start + 1);
        std::vector<double> numbers;
        if (row.find(',') != std::string_view::npos) {
            size_t from = 0;
            for (;;) {
                const size_t comma = row.find(',', from);
                // Without a further comma the count is still huge after the subtraction, and
                // substr cuts it to the end of the row.
                numbers.push_back(field_value(row.substr(from, comma - from)));
                if (comma == std::string_view::npos)
                    break;
                from = comma + 1;
            }
        }
        rows.push_back(std::move(numbers));
    }
    return rows;
}

} // namespace Plyvex
