#pragma once

// The typed value of a macro expression and the operators of the macro language. Values
// are computed while a template is parsed; every failure is raised through
// throw_macro_error on the source range of the offending value.

#include "engine/macro/SourceRange.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Plyvex::client {

enum MacroValueKind : int32_t {
    mvEmpty = 0,
    mvBool = 1,
    mvInt = 2,
    mvDouble = 3,
    mvString = 4,
};

// A double as a macro integer: truncated toward zero; NaN and values outside the signed
// 32-bit range give -2147483648.
int32_t double_to_int(double value);

class expr {
public:
    SourceRange source_range;

    expr() = default;
    explicit expr(SourceRange range) : source_range(range) {}
    expr(const expr& rhs) = default;
    // Hands the text over; the source is left empty.
    expr(expr&& rhs) noexcept;
    expr& operator=(const expr& rhs) = default;
    expr& operator=(expr&& rhs) noexcept;
    ~expr() = default;

    MacroValueKind kind() const { return m_kind; }
    bool numeric() const { return m_kind == mvInt || m_kind == mvDouble; }

    bool b() const { return m_data.b; }
    int32_t i() const { return m_data.i; }
    double d() const { return m_data.d; }
    const std::string& s() const { return m_text; }
    // An mvInt or mvDouble read as a double.
    double as_double() const { return m_kind == mvInt ? double(m_data.i) : m_data.d; }

    void set_b(bool value);
    void set_i(int32_t value);
    void set_d(double value);
    void set_s(std::string value);
    // Empty again; the source range stays.
    void reset();

    // Two-operand operators work in place: this value is the left operand and becomes the
    // result, spanning both operands.
    void add(const expr& rhs);
    void subtract(const expr& rhs);
    void multiply(const expr& rhs);
    void divide(const expr& rhs);
    void remainder(const expr& rhs);
    // `op` is '=', '<' or '>'; the result is negated when `invert` is set.
    void compare(const expr& rhs, char op, bool invert);
    // `op` 'o' is the logical or, anything else the logical and.
    void combine_logical(const expr& rhs, char op);
    // Full match of this text against the regular-expression literal `literal`, slashes
    // included; the match takes its steps from `regex_steps_left`.
    void match_regex(SourceRange literal, bool negate, size_t& regex_steps_left);
    // This value is the condition; it becomes the chosen branch.
    void select_branch(expr& if_true, expr& if_false);
    void negate();
    void invert_bool();

    // The bool of a condition of "if" and "elsif".
    bool as_condition() const;
    // The index inside brackets after a variable name.
    int32_t as_index() const;
    // Conversions of the functions "int" and "round": the result is mvInt.
    void truncate_to_int();
    void round_to_int();

    // The text of an expression block; never fails.
    std::string to_text() const;

private:
    MacroValueKind m_kind = mvEmpty;
    union {
        bool b;
        int32_t i;
        double d;
    } m_data{};
    std::string m_text;
};

} // namespace Plyvex::client
