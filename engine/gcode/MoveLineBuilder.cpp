#include "engine/gcode/MoveLineBuilder.hpp"

#include "engine/utils/Exception.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Plyvex {

bool comment_gcode_lines = true;

namespace {

// std::round (halves away from zero) of a value below 2^63 in magnitude, without the library
// call every word paid: the part after the point of such a double is exact.
int64_t word_integer(double value) {
    const auto whole = int64_t(value);
    const double fraction = value - double(whole);
    if (fraction >= 0.5)
        return whole + 1;
    if (fraction <= -0.5)
        return whole - 1;
    return whole;
}

} // namespace

void MoveLineBuilder::append(std::string_view text) {
    if (text.empty())
        return;
    if (spill_.empty() && size_ + text.size() <= capacity) {
        std::memcpy(buffer_ + size_, text.data(), text.size());
        size_ += text.size();
        return;
    }
    if (spill_.empty())
        spill_.assign(buffer_, size_);
    spill_.append(text);
}

void MoveLineBuilder::append_word(char letter, double value, int decimals) {
    if (decimals < 0 || decimals > 9)
        throw InvalidArgument("G-code words take 0 to 9 decimals");
    if (!word_fits(value, decimals))
        throw InvalidArgument(std::string("G-code value of ") + letter +
                              " is not a finite number in range");
    const int64_t n = word_integer(value * powers_of_ten[decimals]);

    // The digits of |n| are written backwards from the end of `word`, at least `decimals`
    // of them; the fraction's trailing zeros are dropped on the way. One pass, one copy.
    char word[40];
    char* const end = word + sizeof word;
    char* first = end;
    uint64_t rest = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    int fraction = decimals;
    while (fraction > 0 && rest % 10 == 0) {
        rest /= 10;
        --fraction;
    }
    for (int i = 0; i < fraction; ++i) {
        *--first = char('0' + rest % 10);
        rest /= 10;
    }
    if (fraction > 0)
        *--first = '.';
    // A zero integer part is not written ("0.5" is ".5"), unless nothing else is.
    if (rest != 0 || fraction == 0)
        do {
            *--first = char('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
    if (n < 0)
        *--first = '-';
    *--first = letter;
    *--first = ' ';
    append(std::string_view(first, size_t(end - first)));
}

void MoveLineBuilder::append_comment(std::string_view comment) {
    if (!comment_gcode_lines || comment.empty())
        return;
    append(" ; ");
    append(comment);
}

std::string MoveLineBuilder::finish_line() {
    std::string line;
    finish_line(line);
    return line;
}

void MoveLineBuilder::finish_line(std::string& out) {
    append("\n");
    if (spill_.empty())
        out.append(buffer_, size_);
    else
        out += spill_;
}

} // namespace Plyvex
