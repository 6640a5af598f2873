/*
 * Encodes strings and string lists as one line of text and decodes them again. Both encoders write
 * special bytes through append_escaped and both decoders reverse them through unescaped, so a
 * change to one of these helpers needs its counterpart in the other. In a list, escapes exist only
 * inside quotes; bare items are copied as they are in both directions.
 */
#include "engine/config/options/StringEscape.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

void append_escaped(std::string& out, std::string_view str) {
    // Copies the runs between special bytes in one piece.
    size_t begin = 0;
    while (begin < str.size()) {
        // The minimum turns "not found" into the end of the text, so the last run is copied by the
        // same line.
        const size_t special = std::min(str.find_first_of("\r\n\\\"", begin), str.size());
        out.append(str, begin, special - begin);
        if (special == str.size())
            break;
        switch (str[special]) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default: // backslash or double quote
            out += '\\';
            out += str[special];
        }
        begin = special + 1;
    }
}

// Any other character stands for itself, which covers backslash and quote; "\t" therefore decodes
// to the letter t, and real tabs are written raw.
char unescaped(char c) {
    switch (c) {
    case 'r':
        return '\r';
    case 'n':
        return '\n';
    default:
        return c;
    }
}

// A backslash alone calls for quotes because bare items are read back without decoding.
bool needs_quotes(std::string_view item) {
    return item.find_first_of(" \t\r\n\"\\;") != std::string_view::npos;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::string escape_c_string(std::string_view str) {
    std::string out;
    out.reserve(str.size() * 2);
    append_escaped(out, str);
    return out;
}

bool unescape_c_string(std::string_view str, std::string& out) {
    std::string decoded;
    decoded.reserve(str.size());
    for (size_t i = 0; i < str.size(); ++i) {
        if (str[i] != '\\') {
            decoded += str[i];
            continue;
        }
        // Steps onto the escaped byte so that it is not looked at again: two backslashes and an n
        // give one backslash and an n.
        if (++i == str.size())
            return false;
        decoded += unescaped(str[i]);
    }
    out = std::move(decoded);
    return true;
}

std::string escape_c_string_list(const std::vector<std::string>& strs) {
    size_t capacity = 0;
    // Upper bound per item: every byte escaped, two quotes and one separator.
    for (const std::string& str : strs)
        capacity += str.size() * 2 + 3;
    std::string out;
    out.reserve(capacity);
    for (size_t i = 0; i < strs.size(); ++i) {
        if (i > 0)
            out += ';';
        const std::string& item = strs[i];
        // In longer lists the separators already show empty items: two of them are written as ";".
        if (needs_quotes(item) || (strs.size() == 1 && item.empty())) {
            out += '"';
            append_escaped(out, item);
            out += '"';
        } else {
            out += item;
        }
    }
    return out;
}

// Each round reads one item and the separator after it: `a; "b;c"` yields a, then b;c.
bool unescape_c_string_list(std::string_view str, std::vector<std::string>& out) {
    size_t pos = 0;
    auto skip_blanks = [&] {
        while (pos < str.size() && is_blank(str[pos]))
            ++pos;
    };
    while (true) {
        skip_blanks();
        if (pos == str.size())
            return true;
        std::string item;
        if (str[pos] == '"') {
            ++pos;
            while (true) {
                if (pos == str.size())
                    return false;
                const char c = str[pos++];
                if (c == '"')
                    break;
                if (c == '\\') {
                    if (pos == str.size())
                        return false;
                    item += unescaped(str[pos++]);
                } else {
                    item += c;
                }
            }
        } else {
            // A bare item runs up to the separator, blanks before it included, so "a ;b" starts
            // with "a ".
            const size_t end = std::min(str.find(';', pos), str.size());
            item.assign(str.substr(pos, end - pos));
            pos = end;
        }
        out.push_back(std::move(item));
        skip_blanks();
        if (pos == str.size())
            return true;
        // Only a separator may follow a closing quote: `"a"b` fails, with a already appended.
        if (str[pos] != ';')
            return false;
        // A separator at the very end announces one more, empty item: "a;" gives a and an empty
        // string.
        if (++pos == str.size()) {
            out.emplace_back();
            return true;
        }
    }
}

} // namespace Plyvex
