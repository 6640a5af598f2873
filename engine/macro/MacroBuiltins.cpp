/*
 * Carries out the macro language's built-in functions on values that are already evaluated:
 * minimum and maximum, random numbers, digit formatting, nil tests, pattern matching and table
 * interpolation. Results overwrite an operand or go to a separate output value, and bad input ends
 * the evaluation with an exception that carries a source range. The one_of and interpolate
 * functions work as sequences of calls whose state lives in the caller's result or table.
 */
#include "engine/macro/MacroBuiltins.hpp"

#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/macro/ExpectationFailure.hpp"
#include "engine/macro/MacroRegex.hpp"
#include "engine/macro/MyContext.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace Plyvex::client {

namespace {

void require_numeric(const expr& value) {
    if (!value.numeric())
        throw_macro_error(value.source_range, "Not a numeric type.");
}

// The selected one of two numbers; on a tie or a NaN the first.
void select_number(expr& a, const expr& b, bool take_larger) {
    require_numeric(a);
    require_numeric(b);
    // Two integers stay an integer. A mixed pair gives a double even if the integer wins: the
    // larger of 3 and 2.5 is 3.0.
    if (a.kind() == mvInt && b.kind() == mvInt) {
        if (take_larger ? a.i() < b.i() : b.i() < a.i())
            a.set_i(b.i());
        return;
    }
    const double x = a.as_double();
    const double y = b.as_double();
    a.set_d(take_larger ? (y > x ? y : x) : (y < x ? y : x));
}

// A uniform draw of n = span + 1 values: raw draws are rejected above the largest
// multiple of n that fits into 2^32 so that every offset is equally likely. Written by
// hand, since the standard distributions differ between library versions.
uint32_t uniform_offset(std::mt19937& generator, uint32_t span) {
    if (span == std::numeric_limits<uint32_t>::max())
        return uint32_t(generator());
    const uint64_t n = uint64_t(span) + 1;
    const uint64_t range = uint64_t(1) << 32;
    // With span 2, n is 3 and 2^32 leaves a remainder of 1, so limit is 4294967295 and just the
    // topmost draw is rejected.
    const uint64_t limit = range - range % n;
    uint64_t draw = 0;
    do
        draw = generator();
    while (draw >= limit);
    return uint32_t(draw % n);
}

// Fixed notation with `decimals` decimals, '.' whatever the locale.
std::string fixed_text(double value, int decimals) {
    // Sign, every integer digit a double can have, the point and the decimals.
    std::string text(size_t(3 + std::numeric_limits<double>::max_exponent10 + decimals), '\0');
    // The largest double has 309 integer digits and needs 311 characters with sign and point,
    // which is 3 + 308. So the buffer cannot run short and the error code needs no check, provided
    // decimals is not negative.
    const std::to_chars_result r = std::to_chars(text.data(), text.data() + text.size(), value,
                                                 std::chars_format::fixed, decimals);
    text.resize(size_t(r.ptr - text.data()));
    return text;
}

std::string integer_text(int32_t value) {
    // The longest value, -2147483648, takes 11 characters. to_chars writes no terminator, so the
    // length comes from r.ptr.
    char buffer[16];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, r.ptr);
}

// Right-aligns `text` in `width` columns: zeros go after the sign of a number, blanks in
// front of anything else.
void pad(std::string& text, size_t width, bool zero_fill) {
    if (text.size() >= width)
        return;
    const size_t missing = width - text.size();
    // In four columns -5 becomes -005 with zero fill. Texts such as inf and nan have no digit
    // after the sign and get blanks even then.
    const size_t sign = !text.empty() && text.front() == '-' ? 1 : 0;
    const bool digits_follow = text.size() > sign && text[sign] >= '0' && text[sign] <= '9';
    if (zero_fill && digits_follow)
        text.insert(sign, missing, '0');
    else
        text.insert(0, missing, ' ');
}

void require_string_subject(const expr& subject) {
    if (subject.kind() != mvString)
        throw_macro_error(
            subject.source_range,
            "one_of(): First parameter (the string to match against) has to be a string value");
}

void require_string_pattern(const expr& subject, const expr& pattern) {
    require_string_subject(subject);
    if (pattern.kind() != mvString)
        throw_macro_error(subject.source_range, "one_of(): Pattern has to be a string value");
}

// Points this close to an end of the table still read its end value.
constexpr double table_end_tolerance = 1e-4;

} // namespace

void builtin_min(expr& a, const expr& b) {
    select_number(a, b, false);
}

void builtin_max(expr& a, const expr& b) {
    select_number(a, b, true);
}

void builtin_random(std::mt19937* generator, expr& a, const expr& b) {
    const SourceRange both{a.source_range.begin, b.source_range.end};
    if (generator == nullptr)
        throw_macro_error(both, "Random number generator not available in this context.");
    require_numeric(a);
    require_numeric(b);
    if (a.kind() == mvInt && b.kind() == mvInt) {
        if (a.i() > b.i())
            throw_macro_error(both, "random(): The lower bound is greater than the upper bound");
        // Unsigned arithmetic keeps wide ranges from overflowing. From -3 to 2 the span is 5, and
        // an offset of 4 wraps 4294967293 round to 1; the full int32_t range has span 4294967295.
        const uint32_t offset = uniform_offset(*generator, uint32_t(b.i()) - uint32_t(a.i()));
        a.set_i(int32_t(uint32_t(a.i()) + offset));
        return;
    }
    // Two statements fix the order of the draws, so the same generator state gives the same
    // number. The largest 64-bit values round up to 2^64 as a double, so unit can reach 1 and the
    // result the upper bound.
    const uint64_t low = (*generator)();
    const uint64_t high = (*generator)();
    const double unit = double(low | high << 32) / 18446744073709551616.0;
    const double lower = a.as_double();
    a.set_d(unit * (b.as_double() - lower) + lower);
}

void builtin_digits(expr& value, const expr& width, const expr& decimals, bool zero_fill) {
    require_numeric(value);
    if (width.kind() != mvInt)
        throw_macro_error(width.source_range, "digits: second parameter must be integer");
    if (decimals.kind() != mvEmpty && decimals.kind() != mvInt)
        throw_macro_error(decimals.source_range, "digits: third parameter must be integer");
    constexpr int32_t max_columns = 64;
    // A negative width counts as 0, one above 64 as 64. Longer text is not cut: 3.14159 with 2
    // decimals gets three fill characters at width 7 and stays 3.14 at width 2.
    const auto columns = size_t(std::clamp(width.i(), 0, max_columns));
    std::string text;
    if (decimals.kind() == mvInt) {
        text = fixed_text(value.as_double(), std::clamp(decimals.i(), 0, max_columns));
    } else {
        value.round_to_int();
        text = integer_text(value.i());
    }
    pad(text, columns, zero_fill);
    value.set_s(std::move(text));
}

void builtin_is_nil(const OptWithPos& reference, expr& out) {
    const ConfigOption& option = *reference.option;
    out.source_range = reference.source_range;
    // A scalar answers for itself, a vector for the one element the reference selects. This test
    // is what makes the cast below valid.
    if (!is_vector_type(option.type())) {
        out.set_b(option.is_nil());
        return;
    }
    out.set_b(static_cast<const ConfigOptionVectorBase&>(option).is_nil(vector_element(reference)));
}

// Has to run before the first one_of test, since each test reads result and leaves it alone once
// it is true.
void one_of_init(expr& result) {
    result.set_b(false);
}

void one_of_test_text(const expr& subject, const expr& pattern, expr& result) {
    // After a match, later patterns are skipped before their types are checked, so a pattern that
    // is not a string raises an error only if nothing matched before it.
    if (result.b())
        return;
    require_string_pattern(subject, pattern);
    result.set_b(subject.s() == pattern.s());
}

void one_of_test_regex(const expr& subject, const expr& pattern, expr& result,
                       size_t& regex_steps_left) {
    if (result.b())
        return;
    require_string_pattern(subject, pattern);
    result.set_b(regex_full_match(subject.s(), pattern.s(), pattern.source_range,
                                  RegexCompileReport::Plain, regex_steps_left));
}

void one_of_test_regex_literal(const expr& subject, SourceRange literal, expr& result,
                               size_t& regex_steps_left) {
    if (result.b())
        return;
    require_string_subject(subject);
    // Drops the delimiter at each end: /ab/ has 4 characters and leaves the 2 of ab. The literal
    // must hold both delimiters or the length would wrap. The view borrows the macro text.
    const std::string_view pattern(literal.begin + 1, size_t(literal.end - literal.begin) - 2);
    result.set_b(regex_full_match(subject.s(), pattern, literal,
                                  RegexCompileReport::WithDescription, regex_steps_left));
}

// interpolate_evaluate reads x without a type check, so this has to run before it.
void interpolate_check_value(const expr& x) {
    if (!x.numeric())
        throw_macro_error(x.source_range, "Interpolation value must be a number.");
}

void interpolate_add_point(InterpolateTableContext& table, const expr& x, const expr& y) {
    if (!x.numeric())
        throw_macro_error(x.source_range, "X value of a table point must be a number.");
    if (!y.numeric())
        throw_macro_error(y.source_range, "Y value of a table point must be a number.");
    table.points.push_back({x.as_double(), x.source_range, y.as_double()});
}

void interpolate_evaluate(const expr& x, const InterpolateTableContext& table, expr& out) {
    const double at = x.as_double();
    const std::vector<InterpolateTableContext::Point>& points = table.points;
    bool found = false;
    double result = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const auto& p0 = points[i - 1];
        const auto& p1 = points[i];
        // Checked for the rest of the table even after the value is found, so points out of order
        // are reported wherever the value lies. Equal x are allowed and form a step; a value
        // exactly there reads the first of them.
        if (p0.x > p1.x)
            throw ExpectationFailure(p0.x_range.begin, p1.x_range.end,
                                     "X coordinates of the table must be increasing");
        if (found || !(p0.x <= at && at <= p1.x))
            continue;
        found = true;
        // Table points give their y exactly. Between two points closer than the tolerance the mean
        // is used, so that no tiny distance is divided by.
        if (at == p0.x)
            result = p0.y;
        else if (at == p1.x)
            result = p1.y;
        else if (std::fabs(p0.x - p1.x) < table_end_tolerance)
            result = (p0.y + p1.y) / 2;
        else {
            // Between (0, 10) and (10, 20) at 3, t is 0.3 and the result 0.7 * 10 + 0.3 * 20 = 13.
            const double t = (at - p0.x) / (p1.x - p0.x);
            result = (1 - t) * p0.y + t * p1.y;
        }
    }
    // Reached beyond the ends and with a single point, for which the loop does not run. With the
    // last x at 10, 10.00005 still reads the last y and 10.0002 is an error, as is a NaN, which
    // fails the comparisons.
    if (!found) {
        // Also a table without points, which holds no value at all.
        const bool inside =
            !points.empty() && (at < points.front().x ? at > points.front().x - table_end_tolerance
                                                      : at < points.back().x + table_end_tolerance);
        if (!inside)
            throw_macro_error(x.source_range, "Interpolation value is outside the table range");
        result = at < points.front().x ? points.front().y : points.back().y;
    }
    out.set_d(result);
}

} // namespace Plyvex::client
