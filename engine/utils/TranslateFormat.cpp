/*
 * Fills values into a message in one scan from left to right, so text that came from an argument
 * is never searched for slots itself. The translated text is tried first and the original message
 * second.
 */
#include "engine/utils/TranslateFormat.hpp"

#include "engine/utils/TranslateText.hpp"

namespace Plyvex {

namespace {

// False when a slot has no argument.
bool fill_slots(const std::string& text, const std::vector<std::string>& args, std::string& out) {
    out.clear();
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[i + 1];
        if (c == 's' || c == 'd') {
            if (next >= args.size())
                return false;
            out += args[next++];
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        // One to three digits between percent signs make a numbered slot: "%12%" gives end - i = 3
        // and takes args[11]. Anything else, such as "%%", keeps this percent sign as text.
        if (end > i + 1 && end - i <= 4 && end < text.size() && text[end] == '%') {
            const size_t number = std::stoul(text.substr(i + 1, end - i - 1));
            if (number == 0 || number > args.size())
                return false;
            out += args[number - 1];
            i = end;
            continue;
        }
        out += text[i];
    }
    return true;
}

} // namespace

std::string translate_format(const std::string& message, const std::vector<std::string>& args) {
    std::string out;
    if (fill_slots(translate_text(message), args, out) || fill_slots(message, args, out))
        return out;
    return message;
}

} // namespace Plyvex
