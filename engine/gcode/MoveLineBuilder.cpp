#include "engine/gcode/MoveLineBuilder.hpp"

#include "engine/utils/Exception.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Plyvex {

bool comment_gcode_lines = true;

namespace {

constexpr double powers_of_ten[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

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
    const double scaled = std::round(value * powers_of_ten[decimals]);
    // Beyond 2^63 the integer conversion is undefined; no real coordinate gets there.
    if (!(std::abs(scaled) < 9.2e18))
        throw InvalidArgument(std::string("G-code value of ") + letter +
                              " is not a finite number in range");
    const int64_t n = int64_t(scaled);

    // Digits of |n|, most significant first, at least `decimals` of them.
    char digits[24];
    size_t count = 0;
    uint64_t rest = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    char reversed[24];
    do {
        reversed[count++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (count < size_t(decimals))
        reversed[count++] = '0';
    for (size_t i = 0; i < count; ++i)
        digits[i] = reversed[count - 1 - i];

    size_t integer_digits = count - size_t(decimals);
    size_t fraction_digits = size_t(decimals);
    while (fraction_digits > 0 && digits[integer_digits + fraction_digits - 1] == '0')
        --fraction_digits;
    // A zero integer part is not written: "0.5" is ".5".
    size_t first = 0;
    if (integer_digits == 1 && digits[0] == '0')
        first = 1;

    char word[32];
    size_t size = 0;
    word[size++] = ' ';
    word[size++] = letter;
    if (first == integer_digits && fraction_digits == 0) {
        word[size++] = '0';
    } else {
        if (n < 0)
            word[size++] = '-';
        for (size_t i = first; i < integer_digits; ++i)
            word[size++] = digits[i];
        if (fraction_digits > 0) {
            word[size++] = '.';
            for (size_t i = 0; i < fraction_digits; ++i)
                word[size++] = digits[integer_digits + i];
        }
    }
    append(std::string_view(word, size));
}

void MoveLineBuilder::append_comment(std::string_view comment) {
    if (!comment_gcode_lines || comment.empty())
        return;
    append(" ; ");
    append(comment);
}

std::string MoveLineBuilder::finish_line() {
    append("\n");
    if (!spill_.empty())
        return std::move(spill_);
    return std::string(buffer_, size_);
}

} // namespace Plyvex
