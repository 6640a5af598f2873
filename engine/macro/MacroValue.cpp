/*
 * Carries out the operators of macro expressions in place on a value that is a bool, an integer, a
 * double, text or empty. Operators test the kind tag before they read the union, whose members
 * mean nothing under another tag, and a failed test raises an error at the range of the operand or
 * operands concerned. Two integers stay integers, a mix of integer and double is computed in
 * doubles, and adding or comparing with a string turns the other side into text through to_text.
 * The setters change tag and payload together, so code that adds a kind has to extend them, the
 * operators and to_text alike.
 */
#include "engine/macro/MacroValue.hpp"

#include "engine/macro/ExpectationFailure.hpp"
#include "engine/macro/MacroRegex.hpp"
#include "engine/utils/NumberText.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace Plyvex::client {

namespace {

constexpr int32_t int_min = std::numeric_limits<int32_t>::min();

// Expects `left` to start before `right` in the same template, since nothing is reordered here.
SourceRange spanning(const SourceRange& left, const SourceRange& right) {
    return {left.begin, right.end};
}

// Integer +, - and * wrap around modulo 2^32.
int32_t wrapped(uint32_t value) {
    // Callers compute in uint32_t because signed overflow is undefined in C++. For example
    // 2147483647 + 1 becomes 2147483648 unsigned and -2147483648 here.
    return static_cast<int32_t>(value);
}

} // namespace

int32_t double_to_int(double value) {
    // Truncating before the range test lets 2147483647.5 pass as 2147483647, while 3e9 falls
    // through to int_min. The test must precede the cast, which is undefined for values that do
    // not fit.
    const double truncated = std::trunc(value);
    // Written so that NaN fails both tests.
    if (truncated >= -2147483648.0 && truncated <= 2147483647.0)
        return static_cast<int32_t>(truncated);
    return int_min;
}

expr::expr(expr&& rhs) noexcept
    : source_range(rhs.source_range), m_kind(rhs.m_kind), m_data(rhs.m_data),
      m_text(std::move(rhs.m_text)) {
    // A moved-from string is valid but unspecified, so the tag is what makes the source read as
    // empty.
    rhs.m_kind = mvEmpty;
}

expr& expr::operator=(expr&& rhs) noexcept {
    if (this != &rhs) {
        source_range = rhs.source_range;
        m_kind = rhs.m_kind;
        m_data = rhs.m_data;
        m_text = std::move(rhs.m_text);
        rhs.m_kind = mvEmpty;
    }
    return *this;
}

void expr::set_b(bool value) {
    m_text.clear();
    m_kind = mvBool;
    m_data.b = value;
}

void expr::set_i(int32_t value) {
    m_text.clear();
    m_kind = mvInt;
    m_data.i = value;
}

void expr::set_d(double value) {
    m_text.clear();
    m_kind = mvDouble;
    m_data.d = value;
}

// The union keeps its old number, which is harmless because the tag now says string.
void expr::set_s(std::string value) {
    m_kind = mvString;
    m_text = std::move(value);
}

void expr::reset() {
    m_text.clear();
    m_kind = mvEmpty;
}

namespace {

// Both operands numeric (the left one tested first), then the operation on 32-bit
// integers when both are mvInt, else on doubles.
template <typename IntOp, typename DoubleOp>
void arithmetic(expr& lhs, const expr& rhs, const char* message, IntOp int_op, DoubleOp double_op) {
    if (!lhs.numeric())
        throw_macro_error(lhs.source_range, message);
    if (!rhs.numeric())
        throw_macro_error(rhs.source_range, message);
    // The operation reads `lhs` before the setter overwrites it, and the range is widened last so
    // that the errors above still point at a single operand.
    if (lhs.kind() == mvInt && rhs.kind() == mvInt)
        lhs.set_i(int_op(lhs.i(), rhs.i()));
    else
        lhs.set_d(double_op(lhs.as_double(), rhs.as_double()));
    lhs.source_range = spanning(lhs.source_range, rhs.source_range);
}

void check_divisor(const expr& lhs, const expr& rhs) {
    if (!lhs.numeric())
        throw_macro_error(lhs.source_range, "Cannot divide a non-numeric type.");
    if (!rhs.numeric())
        throw_macro_error(rhs.source_range, "Cannot divide with a non-numeric type.");
    // An integer division by zero is undefined, so it has to be caught before the operators run. A
    // double zero is refused as well instead of giving an infinity.
    if (rhs.kind() == mvInt ? rhs.i() == 0 : rhs.d() == 0.)
        throw_macro_error(rhs.source_range, "Division by zero");
}

} // namespace

void expr::add(const expr& rhs) {
    // The left operand's kind decides first: adding 1 and then 2 to "a" gives "a12", while 1 plus
    // 2 plus "a" gives "3a".
    if (m_kind == mvString) {
        m_text += rhs.to_text();
        source_range = spanning(source_range, rhs.source_range);
    } else if (rhs.m_kind == mvString) {
        std::string text = to_text();
        text += rhs.m_text;
        set_s(std::move(text));
        source_range = spanning(source_range, rhs.source_range);
    } else {
        arithmetic(
            *this, rhs, "Cannot add non-numeric types.",
            [](int32_t a, int32_t b) { return wrapped(uint32_t(a) + uint32_t(b)); },
            [](double a, double b) { return a + b; });
    }
}

void expr::subtract(const expr& rhs) {
    arithmetic(
        *this, rhs, "Cannot subtract non-numeric types.",
        [](int32_t a, int32_t b) { return wrapped(uint32_t(a) - uint32_t(b)); },
        [](double a, double b) { return a - b; });
}

void expr::multiply(const expr& rhs) {
    arithmetic(
        *this, rhs, "Cannot multiply with non-numeric type.",
        [](int32_t a, int32_t b) { return wrapped(uint32_t(a) * uint32_t(b)); },
        [](double a, double b) { return a * b; });
}

// The only quotient that overflows, -2147483648 / -1, wraps to itself instead of trapping;
// its remainder is 0.
void expr::divide(const expr& rhs) {
    // Both operands are known to be numeric after this check, which is why the message passed to
    // arithmetic can be empty.
    check_divisor(*this, rhs);
    arithmetic(
        *this, rhs, "",
        [](int32_t a, int32_t b) { return b == -1 ? wrapped(0u - uint32_t(a)) : a / b; },
        [](double a, double b) { return a / b; });
}

void expr::remainder(const expr& rhs) {
    check_divisor(*this, rhs);
    arithmetic(
        *this, rhs, "", [](int32_t a, int32_t b) { return b == -1 ? 0 : a % b; },
        [](double a, double b) { return std::fmod(a, b); });
}

// Three operators and `invert` cover all six comparisons: "not equal" is '=' inverted, and "at
// most" is '>' inverted.
void expr::compare(const expr& rhs, char op, bool invert) {
    bool result = false;
    if (numeric() && rhs.numeric()) {
        if (m_kind == mvInt && rhs.m_kind == mvInt) {
            result = op == '=' ? i() == rhs.i() : op == '<' ? i() < rhs.i() : i() > rhs.i();
        } else {
            const double a = as_double();
            const double b = rhs.as_double();
            // Equality tolerates the noise of decimal fractions; ordering is exact.
            result = op == '=' ? std::fabs(a - b) < 1e-8 : op == '<' ? a < b : a > b;
        }
    } else if (m_kind == mvBool && rhs.m_kind == mvBool) {
        if (op != '=')
            throw_macro_error(spanning(source_range, rhs.source_range),
                              "Cannot compare the types.");
        result = b() == rhs.b();
    } else if (m_kind == mvString || rhs.m_kind == mvString) {
        // One string operand is enough to compare as text, byte by byte, so the number 10 is less
        // than the string "9".
        const std::string a = to_text();
        const std::string b = rhs.to_text();
        result = op == '=' ? a == b : op == '<' ? a < b : b < a;
    } else {
        throw_macro_error(spanning(source_range, rhs.source_range), "Cannot compare the types.");
    }
    set_b(result != invert);
}

// Both operands arrive evaluated, so a non-boolean right side fails even when the left one already
// decides the result.
void expr::combine_logical(const expr& rhs, char op) {
    if (m_kind != mvBool || rhs.m_kind != mvBool)
        throw_macro_error(spanning(source_range, rhs.source_range),
                          "Cannot apply logical operation to non-boolean operators.");
    set_b(op == 'o' ? b() || rhs.b() : b() && rhs.b());
}

void expr::match_regex(SourceRange literal, bool negate, size_t& regex_steps_left) {
    if (m_kind != mvString)
        throw_macro_error(source_range, "Left hand side of a regex match must be a string.");
    // Drops the two slashes: "/ab/" is 4 characters long and leaves the 2 after the first. A
    // literal shorter than two characters would make the length wrap around.
    const std::string_view pattern(literal.begin + 1, size_t(literal.end - literal.begin) - 2);
    const bool matched = regex_full_match(m_text, pattern, literal,
                                          RegexCompileReport::WithDescription, regex_steps_left);
    set_b(matched != negate);
}

void expr::select_branch(expr& if_true, expr& if_false) {
    if (m_kind != mvBool)
        throw_macro_error(source_range, "Not a boolean expression");
    *this = std::move(b() ? if_true : if_false);
}

// Zero minus the unsigned value keeps -2147483648 as it is, where a signed negation would
// overflow.
void expr::negate() {
    if (m_kind == mvInt)
        m_data.i = wrapped(0u - uint32_t(m_data.i));
    else if (m_kind == mvDouble)
        m_data.d = -m_data.d;
    else
        throw_macro_error(source_range, "Cannot apply unary minus operator.");
}

void expr::invert_bool() {
    if (m_kind != mvBool)
        throw_macro_error(source_range, "Cannot apply a not operator.");
    m_data.b = !m_data.b;
}

bool expr::as_condition() const {
    if (m_kind != mvBool)
        throw_macro_error(source_range, "Not a boolean expression");
    return b();
}

// A double is refused even when it is whole, such as 1.0. The sign is tested later, in
// MyContext::apply_index.
int32_t expr::as_index() const {
    if (m_kind != mvInt)
        throw_macro_error(source_range,
                          "Non-integer index is not allowed to address a vector variable.");
    return i();
}

void expr::truncate_to_int() {
    if (m_kind == mvDouble)
        set_i(double_to_int(d()));
    else if (m_kind != mvInt)
        throw_macro_error(source_range, "Cannot convert to integer.");
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
void expr::round_to_int() {
    if (m_kind == mvDouble)
        set_i(double_to_int(std::round(d())));
    else if (m_kind != mvInt)
        throw_macro_error(source_range, "Cannot round a non-numeric value.");
}

std::string expr::to_text() const {
    switch (m_kind) {
    case mvBool:
        return b() ? "true" : "false";
    case mvInt: {
        // The longest integer, -2147483648, takes 11 characters. to_chars writes no terminator, so
        // the end comes from r.ptr.
        char buffer[16];
        const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), i());
        return std::string(buffer, r.ptr);
    }
    case mvDouble:
        // Six significant digits in general notation, '.' whatever the locale.
        return float_to_string_decimal_point(d(), -1);
    case mvString:
        return m_text;
    case mvEmpty:
        break;
    }
    return {};
}

} // namespace Plyvex::client
