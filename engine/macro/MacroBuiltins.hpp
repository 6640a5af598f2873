#pragma once

// The built-in functions of the macro language. Each runs as soon as the arguments it
// needs are parsed; results replace a value in place.

#include "engine/macro/MacroValue.hpp"
#include "engine/macro/OptWithPos.hpp"
#include "engine/macro/SourceRange.hpp"

#include <cstddef>
#include <random>
#include <vector>

namespace Plyvex::client {

// The table of one interpolate_table call, in written order.
struct InterpolateTableContext {
    struct Point {
        double x;
        SourceRange x_range;
        double y;
    };
    std::vector<Point> points;
};

// min and max: `a` becomes the result (mvInt when both are, else mvDouble).
void builtin_min(expr& a, const expr& b);
void builtin_max(expr& a, const expr& b);
// `a` becomes a value drawn between a and b from the caller's generator: every integer of
// [a, b] equally likely for two integers, else a double.
void builtin_random(std::mt19937* generator, expr& a, const expr& b);
// digits and zdigits: `value` becomes its text right-aligned to `width`, with `decimals`
// fixed decimals when given (not mvEmpty), filled with blanks or with zeros.
void builtin_digits(expr& value, const expr& width, const expr& decimals, bool zero_fill);
// Whether the option (or the element) a reference names holds the nil value.
void builtin_is_nil(const OptWithPos& reference, expr& out);

// one_of: `result` is false before the first pattern and records whether one matched;
// patterns after a match are not tested.
void one_of_init(expr& result);
void one_of_test_text(const expr& subject, const expr& pattern, expr& result);
// Regular-expression patterns take their matching steps from `regex_steps_left`.
void one_of_test_regex(const expr& subject, const expr& pattern, expr& result,
                       size_t& regex_steps_left);
void one_of_test_regex_literal(const expr& subject, SourceRange literal, expr& result,
                               size_t& regex_steps_left);

// interpolate_table: piecewise-linear interpolation over points of increasing X.
void interpolate_check_value(const expr& x);
void interpolate_add_point(InterpolateTableContext& table, const expr& x, const expr& y);
void interpolate_evaluate(const expr& x, const InterpolateTableContext& table, expr& out);

} // namespace Plyvex::client
