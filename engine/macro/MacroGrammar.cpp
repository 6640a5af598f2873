#include "engine/macro/MacroGrammar.hpp"

#include "engine/macro/ExpectationFailure.hpp"
#include "engine/macro/MacroBuiltins.hpp"
#include "engine/macro/MacroValue.hpp"
#include "engine/macro/MyContext.hpp"
#include "engine/utils/NumberText.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace Plyvex::client {

namespace {

// In the order the keyword table was first filled.
constexpr std::string_view keywords[] = {"and",
                                         "digits",
                                         "zdigits",
                                         "if",
                                         "int",
                                         "is_nil",
                                         "else",
                                         "elsif",
                                         "endif",
                                         "false",
                                         "interpolate_table",
                                         "min",
                                         "max",
                                         "random",
                                         "round",
                                         "not",
                                         "one_of",
                                         "or",
                                         "true"};

// Whitespace of the ISO-8859-1 space class.
bool is_space(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == ' ' || (u >= 0x09 && u <= 0x0D) || u == 0xA0;
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Evaluates while it parses. Every rule either matches and moves the position past its
// text, or fails quietly and leaves the position where it was; an element that a rule
// requires and does not find raises an ExpectationFailure tagged with what was expected.
class Parser {
public:
    Parser(std::string_view tmpl, MyContext& context)
        : m_end(tmpl.data() + tmpl.size()), m_pos(tmpl.data()), m_context(context),
          m_stack_start(stack_address()) {}

    std::string start() {
        std::string out = text_block();
        if (m_pos != m_end)
            fail("eoi");
        return out;
    }

private:
    // Where the stack stands in the calling frame (it grows downwards on every platform
    // this is built for).
    [[gnu::noinline]] static uintptr_t stack_address() {
        return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    }

    // Counts nested constructs for the lifetime of one rule call. The level count bounds
    // realistic templates; the stack the parse has used bounds every build, whatever its
    // frames weigh (sanitizers make them several times larger).
    class Nesting {
    public:
        explicit Nesting(Parser& parser) : m_parser(parser) {
            if (++m_parser.m_depth > MacroGrammar::max_nesting) {
                --m_parser.m_depth;
                throw_macro_error({parser.m_pos, parser.m_pos},
                                  "Nesting too deep: more than " +
                                      std::to_string(MacroGrammar::max_nesting) +
                                      " levels of parentheses, operators or {if} blocks");
            }
            const uintptr_t here = stack_address();
            if (here < m_parser.m_stack_start &&
                m_parser.m_stack_start - here > MacroGrammar::max_stack_bytes) {
                --m_parser.m_depth;
                throw_macro_error({parser.m_pos, parser.m_pos},
                                  "Nesting too deep: the parentheses, operators or {if} blocks "
                                  "need more than " +
                                      std::to_string(MacroGrammar::max_stack_bytes / 1024) +
                                      " KiB of stack");
            }
        }
        ~Nesting() { --m_parser.m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& m_parser;
    };

    [[noreturn]] void fail(const char* tag) const { throw ExpectationFailure(m_pos, m_end, tag); }

    // Counts `bytes` of new text against what the evaluation may build.
    void charge_text(size_t bytes, SourceRange at) {
        if (bytes > m_text_left)
            throw_macro_error(at, "Text too long: a template may build at most " +
                                      std::to_string(MacroGrammar::max_built_text) +
                                      " bytes of text");
        m_text_left -= bytes;
    }

    // A rule that must match here; it left the position right after the previous element.
    void require(bool matched, const char* tag) const {
        if (!matched)
            fail(tag);
    }

    void skip() {
        while (m_pos != m_end && is_space(*m_pos))
            ++m_pos;
    }

    bool at(char c) const { return m_pos != m_end && *m_pos == c; }

    bool lit(char c) {
        const char* save = m_pos;
        skip();
        if (at(c)) {
            ++m_pos;
            return true;
        }
        m_pos = save;
        return false;
    }

    bool lit(std::string_view token) {
        const char* save = m_pos;
        skip();
        if (at(token.front()) &&
            std::string_view(m_pos, size_t(m_end - m_pos)).starts_with(token)) {
            m_pos += token.size();
            return true;
        }
        m_pos = save;
        return false;
    }

    // A required character: a failure points past the whitespace in front of the
    // unexpected text.
    void expect(char c) {
        skip();
        if (!at(c))
            fail("literal-char");
        ++m_pos;
    }

    // Whether `text` begins with the keyword `word`, which must not run on into a longer
    // word.
    static bool word_here(std::string_view text, std::string_view word) {
        return !text.empty() && text.front() == word.front() && text.starts_with(word) &&
               (text.size() == word.size() || !is_identifier_char(text[word.size()]));
    }

    bool keyword(std::string_view word) {
        const char* save = m_pos;
        skip();
        if (word_here(std::string_view(m_pos, size_t(m_end - m_pos)), word)) {
            m_pos += word.size();
            return true;
        }
        m_pos = save;
        return false;
    }

    [[noreturn]] static void invalid_utf8(const char* at) {
        throw_macro_error({at, at + 1}, "Invalid utf8 sequence");
    }

    // The byte length of the UTF-8 character at `p`. The last continuation byte is taken
    // whatever its value.
    size_t utf8_length(const char* p) const {
        const auto lead = static_cast<unsigned char>(*p);
        if (lead < 0x80)
            return 1;
        if ((lead & 0xC0) == 0x80)
            invalid_utf8(p);
        const size_t length = std::min(size_t(std::countl_one(lead)), size_t(4));
        if (size_t(m_end - p) < length)
            invalid_utf8(p);
        for (size_t k = 1; k + 1 < length; ++k)
            if ((static_cast<unsigned char>(p[k]) & 0xC0) != 0x80)
                invalid_utf8(p);
        return length;
    }

    // ---- Template level: no whitespace is skipped.

    std::string text_block() {
        std::string out;
        while (m_pos != m_end) {
            if (*m_pos == '{') {
                const char* brace = m_pos++;
                std::string text;
                if (!macro(text)) {
                    // Not a macro: the brace closes this block ({elsif}, {else}, {endif}).
                    m_pos = brace;
                    break;
                }
                out += text;
                expect('}');
            } else if (*m_pos == '[') {
                legacy_block(out);
            } else {
                text(out);
            }
        }
        return out;
    }

    // "[name]" or "[name[index]]" appended to `out`. Out of line, as every branch that
    // does not nest: {if} blocks recurse through text_block, whose frame each level adds.
    [[gnu::noinline]] void legacy_block(std::string& out) {
        const char* bracket = m_pos++;
        const size_t before = out.size();
        require(legacy_variable_expansion(out), "legacy_variable_expansion");
        charge_text(out.size() - before, {bracket, m_pos});
        expect(']');
    }

    void text(std::string& out) {
        const char* first = m_pos;
        while (m_pos != m_end && *m_pos != '{' && *m_pos != '[') {
            if (static_cast<unsigned char>(*m_pos) < 0x80)
                ++m_pos;
            else
                m_pos += utf8_length(m_pos);
        }
        out.append(first, m_pos);
    }

    bool macro(std::string& out) {
        Nesting nesting(*this);
        if (keyword("if")) {
            require(if_else_output(out), "if_else_output");
            return true;
        }
        return expression_macro(out);
    }

    // A macro other than {if}: an assignment or an expression whose text is the output.
    [[gnu::noinline]] bool expression_macro(std::string& out) {
        const char* start = m_pos;
        OptWithPos target;
        if (variable_reference(target)) {
            if (lit('=')) {
                expr value;
                require(additive_expression(value), "additive_expression");
                m_context.assign_variable(target, value);
                out.clear();
                return true;
            }
            m_pos = start;
        }
        expr value;
        if (!additive_expression(value))
            return false;
        out = value.to_text();
        return true;
    }

    // Every branch is parsed and evaluated; the first whose condition holds gives the text.
    bool if_else_output(std::string& out) {
        bool condition = false;
        if (!bool_expr_eval(condition))
            return false;
        bool not_yet_taken = true;
        auto take_branch = [&](bool holds, std::string&& text) {
            if (holds && not_yet_taken) {
                out = std::move(text);
                not_yet_taken = false;
            }
        };
        expect('}');
        take_branch(condition, text_block());
        expect('{');
        while (keyword("elsif")) {
            require(bool_expr_eval(condition), "bool_expr_eval");
            expect('}');
            take_branch(condition, text_block());
            expect('{');
        }
        if (keyword("else")) {
            expect('}');
            take_branch(not_yet_taken, text_block());
            expect('{');
        }
        require(keyword("endif"), "distinct");
        return true;
    }

    bool legacy_variable_expansion(std::string& out) {
        SourceRange name;
        if (!identifier(name))
            return false;
        const char* after_name = m_pos;
        if (lit(']')) {
            m_pos = after_name;
            m_context.expand_legacy(name, out);
            return true;
        }
        expect('[');
        SourceRange index_name;
        require(identifier(index_name), "identifier");
        expect(']');
        m_context.expand_legacy_indexed(name, index_name, out);
        return true;
    }

    bool identifier(SourceRange& name) {
        const char* save = m_pos;
        skip();
        const char* end = m_pos;
        while (end != m_end && is_identifier_char(*end))
            ++end;
        if (end == m_pos || is_digit(*m_pos) ||
            MacroGrammar::is_keyword(std::string_view(m_pos, size_t(end - m_pos)))) {
            m_pos = save;
            return false;
        }
        name = {m_pos, end};
        m_pos = end;
        return true;
    }

    // ---- Expressions, from the lowest precedence to the highest.

    [[gnu::noinline]] bool bool_expr_eval(bool& condition) {
        expr value;
        if (!conditional_expression(value))
            return false;
        condition = value.as_condition();
        return true;
    }

    bool conditional_expression(expr& out) {
        if (!logical_or_expression(out))
            return false;
        if (lit('?'))
            conditional_branches(out);
        return true;
    }

    // Both branches after the '?' of `condition`, which becomes the chosen one. Out of line:
    // the two values would otherwise enlarge every level of a deep nesting.
    [[gnu::noinline]] void conditional_branches(expr& condition) {
        Nesting nesting(*this);
        expr if_true;
        expr if_false;
        require(conditional_expression(if_true), "conditional_expression");
        expect(':');
        require(conditional_expression(if_false), "conditional_expression");
        condition.select_branch(if_true, if_false);
    }

    // The two-operand levels, parsed by precedence climbing: one call per pending operator
    // instead of one per level keeps the stack shallow for deeply nested expressions. A
    // level's operand is the level above it, so after an operator the missing operand is
    // reported by that level's rule name.
    enum Level : int {
        logical_or = 1,
        logical_and,
        equality,
        relational,
        additive,
        multiplicative,
    };

    static const char* rule_name(int level) {
        static constexpr const char* names[] = {
            "",
            "logical_or_expression",
            "logical_and_expression",
            "bool expression",
            "relational_expression",
            "additive_expression",
            "multiplicative_expression",
            "unary_expression",
        };
        return names[level];
    }

    struct BinaryOperator {
        int level = 0;
        char op = 0;
        // compare: a <= b is not (a > b), a >= b is not (a < b), a != b is not (a == b).
        bool invert = false;
        // =~ and !~ take a regular-expression literal on the right.
        bool regex = false;
    };

    // Reads the next binary operator; level 0 when there is none. The two-character
    // tokens are never split.
    BinaryOperator binary_operator() {
        const char* save = m_pos;
        skip();
        const std::string_view rest(m_pos, size_t(m_end - m_pos));
        const char next = rest.size() > 1 ? rest[1] : '\0';
        BinaryOperator op;
        size_t length = 1;
        switch (rest.empty() ? '\0' : rest.front()) {
        case 'o':
            if (word_here(rest, "or"))
                op = {logical_or, 'o'}, length = 2;
            break;
        case 'a':
            if (word_here(rest, "and"))
                op = {logical_and, 'a'}, length = 3;
            break;
        case '|':
            if (next == '|')
                op = {logical_or, 'o'}, length = 2;
            break;
        case '&':
            if (next == '&')
                op = {logical_and, 'a'}, length = 2;
            break;
        case '=':
            if (next == '=')
                op = {equality, '='}, length = 2;
            else if (next == '~')
                op = {equality, 0, false, true}, length = 2;
            break;
        case '!':
            if (next == '=')
                op = {equality, '=', true}, length = 2;
            else if (next == '~')
                op = {equality, 0, true, true}, length = 2;
            break;
        case '<':
            if (next == '>')
                op = {equality, '=', true}, length = 2;
            else if (next == '=')
                op = {relational, '>', true}, length = 2;
            else
                op = {relational, '<'};
            break;
        case '>':
            if (next == '=')
                op = {relational, '<', true}, length = 2;
            else
                op = {relational, '>'};
            break;
        case '+':
        case '-':
            op = {additive, rest.front()};
            break;
        case '*':
        case '/':
        case '%':
            op = {multiplicative, rest.front()};
            break;
        default:
            break;
        }
        if (op.level == 0) {
            m_pos = save;
            return op;
        }
        m_pos += length;
        return op;
    }

    static void apply(const BinaryOperator& op, expr& lhs, const expr& rhs) {
        switch (op.level) {
        case logical_or:
        case logical_and:
            lhs.combine_logical(rhs, op.op);
            break;
        case equality:
        case relational:
            lhs.compare(rhs, op.op, op.invert);
            break;
        default:
            switch (op.op) {
            case '+':
                lhs.add(rhs);
                break;
            case '-':
                lhs.subtract(rhs);
                break;
            case '*':
                lhs.multiply(rhs);
                break;
            case '/':
                lhs.divide(rhs);
                break;
            default:
                lhs.remainder(rhs);
                break;
            }
        }
    }

    // An expression of `level` or higher: operators of a lower level are left unread.
    bool binary_expression(int level, expr& out) {
        if (!unary_expression(out))
            return false;
        // The operand after an operator takes every operator of a higher level, except
        // the bare literal after "=~" and "!~": what follows the literal continues the
        // equality level or a lower one, never a higher one.
        int highest = multiplicative;
        for (;;) {
            const char* before = m_pos;
            const BinaryOperator op = binary_operator();
            if (op.level < level || op.level > highest) {
                m_pos = before;
                return true;
            }
            highest = op.level;
            if (op.regex)
                regex_operand(op, out);
            else
                binary_operand(op, out);
        }
    }

    // The operand after `op` applied to `out`. Out of line, as the branches of a
    // conditional: the operand's value and the inlined operators would otherwise
    // enlarge every level of a deep nesting.
    [[gnu::noinline]] void binary_operand(const BinaryOperator& op, expr& out) {
        expr rhs;
        require(binary_expression(op.level + 1, rhs), rule_name(op.level + 1));
        const size_t text_before = out.kind() == mvString ? out.s().size() : 0;
        apply(op, out, rhs);
        if (out.kind() == mvString && out.s().size() > text_before)
            charge_text(out.s().size() - text_before, out.source_range);
    }

    // The bare literal after "=~" or "!~", matched against `out`.
    [[gnu::noinline]] void regex_operand(const BinaryOperator& op, expr& out) {
        skip();
        SourceRange literal;
        require(regular_expression(literal), "regular_expression");
        out.match_regex(literal, op.invert, m_context.regex_steps_left);
    }

    bool logical_or_expression(expr& out) { return binary_expression(logical_or, out); }
    bool additive_expression(expr& out) { return binary_expression(additive, out); }

    bool unary_expression(expr& out) {
        Nesting nesting(*this);
        const char* save = m_pos;
        skip();
        const char* start = m_pos;
        out = expr(SourceRange{start, start});
        if (OptWithPos reference; variable_reference(reference)) {
            m_context.read_variable(reference, out);
            if (out.kind() == mvString)
                charge_text(out.s().size(), out.source_range);
            return true;
        }
        if (lit('(')) {
            require(conditional_expression(out), "conditional_expression");
            expect(')');
            out.source_range = {start, m_pos};
            return true;
        }
        if (lit('-') || lit('+')) {
            const bool minus = *start == '-';
            require(unary_expression(out), "unary_expression");
            if (minus)
                out.negate();
            out.source_range.begin = start;
            return true;
        }
        if (lit('!') || keyword("not")) {
            require(unary_expression(out), "unary_expression");
            out.invert_bool();
            out.source_range.begin = start;
            return true;
        }
        if (function_call(start, out)) {
            // A built-in's text (digits pads to any width) is built text like any other.
            if (out.kind() == mvString)
                charge_text(out.s().size(), out.source_range);
            return true;
        }
        if (real_literal(out) || integer_literal(out))
            return true;
        if (lit("true") || lit("false")) {
            out.set_b(*start == 't');
            out.source_range = {start, m_pos};
            return true;
        }
        if (string_literal(out))
            return true;
        m_pos = save;
        return false;
    }

    // A built-in function whose name starts at `start`. Kept out of unary_expression so
    // that the argument values do not enlarge every level of a deep nesting.
    [[gnu::noinline]] bool function_call(const char* start, expr& out) {
        if (keyword("min") || keyword("max")) {
            const bool max = start[1] == 'a';
            expr second;
            two_arguments(out, second);
            if (max)
                builtin_max(out, second);
            else
                builtin_min(out, second);
            return true;
        }
        if (keyword("random")) {
            expr second;
            two_arguments(out, second);
            builtin_random(m_context.random_generator, out, second);
            return true;
        }
        if (keyword("digits") || keyword("zdigits")) {
            const bool zero_fill = *start == 'z';
            expect('(');
            require(conditional_expression(out), "conditional_expression");
            expect(',');
            expr width;
            require(conditional_expression(width), "conditional_expression");
            expr decimals;
            require(optional_parameter(decimals), "optional_parameter");
            builtin_digits(out, width, decimals, zero_fill);
            return true;
        }
        if (keyword("int") || keyword("round")) {
            const bool round = *start == 'r';
            expect('(');
            require(conditional_expression(out), "conditional_expression");
            expect(')');
            if (round)
                out.round_to_int();
            else
                out.truncate_to_int();
            out.source_range.begin = start;
            return true;
        }
        if (keyword("is_nil")) {
            expect('(');
            require(is_nil_test(out), "is_nil test");
            expect(')');
            return true;
        }
        if (keyword("one_of")) {
            expect('(');
            require(one_of(out), "one_of");
            expect(')');
            out.source_range = {start, m_pos};
            return true;
        }
        if (keyword("interpolate_table")) {
            expect('(');
            require(interpolate_table(out), "interpolate_table");
            expect(')');
            out.source_range = {start, m_pos};
            return true;
        }
        return false;
    }

    // '(' first ',' second ')' after the name of a two-argument function.
    void two_arguments(expr& first, expr& second) {
        expect('(');
        require(conditional_expression(first), "conditional_expression");
        expect(',');
        require(conditional_expression(second), "conditional_expression");
        expect(')');
    }

    // The third argument of digits and zdigits, or an empty value at this position.
    bool optional_parameter(expr& out) {
        out = expr(SourceRange{m_pos, m_pos});
        if (lit(')'))
            return true;
        if (!lit(','))
            return false;
        require(conditional_expression(out), "conditional_expression");
        expect(')');
        return true;
    }

    bool is_nil_test(expr& out) {
        OptWithPos reference;
        if (!variable_reference(reference))
            return false;
        builtin_is_nil(reference, out);
        return true;
    }

    bool one_of(expr& out) {
        expr subject;
        if (!unary_expression(subject))
            return false;
        one_of_list(subject, out);
        return true;
    }

    // Each pattern is tested as soon as it is read.
    void one_of_list(const expr& subject, expr& out) {
        one_of_init(out);
        if (!lit(','))
            return;
        for (;;) {
            expr pattern;
            SourceRange literal;
            if (unary_expression(pattern)) {
                one_of_test_text(subject, pattern, out);
            } else if (lit('~')) {
                require(unary_expression(pattern), "unary_expression");
                one_of_test_regex(subject, pattern, out, m_context.regex_steps_left);
            } else if (regular_expression(literal)) {
                one_of_test_regex_literal(subject, literal, out, m_context.regex_steps_left);
            } else {
                return;
            }
            lit(',');
        }
    }

    bool interpolate_table(expr& out) {
        expr x;
        if (!unary_expression(x))
            return false;
        expect(',');
        InterpolateTableContext table;
        interpolate_check_value(x);
        while (lit('(')) {
            expr point_x;
            expr point_y;
            require(unary_expression(point_x), "unary_expression");
            expect(',');
            require(unary_expression(point_y), "unary_expression");
            expect(')');
            interpolate_add_point(table, point_x, point_y);
            lit(',');
        }
        interpolate_evaluate(x, table, out);
        return true;
    }

    bool variable_reference(OptWithPos& reference) {
        SourceRange name;
        if (!identifier(name))
            return false;
        reference = m_context.lookup_variable(name);
        if (lit('[')) {
            expr index;
            require(additive_expression(index), "additive_expression");
            const int32_t value = index.as_index();
            expect(']');
            m_context.apply_index(reference, value);
        }
        return true;
    }

    // ---- Literals: read without skipping inside them, at a position already skipped to.

    const char* digits_end(const char* p) const {
        while (p != m_end && is_digit(*p))
            ++p;
        return p;
    }

    // Digits with a point, or a point and digits, and an optional exponent; or digits and
    // a required exponent. A value beyond the double range is no literal.
    bool real_literal(expr& out) {
        const char* p = digits_end(m_pos);
        const bool whole = p != m_pos;
        bool point = false;
        if (p != m_end && *p == '.') {
            const char* fraction = digits_end(p + 1);
            if (!whole && fraction == p + 1)
                return false;
            point = true;
            p = fraction;
        } else if (!whole) {
            return false;
        }
        if (p != m_end && (*p == 'e' || *p == 'E')) {
            const char* exponent = p + 1;
            if (exponent != m_end && (*exponent == '+' || *exponent == '-'))
                ++exponent;
            const char* exponent_end = digits_end(exponent);
            if (exponent_end != exponent)
                p = exponent_end;
            else if (!point)
                return false;
        } else if (!point) {
            return false;
        }
        size_t consumed = 0;
        const double value =
            parse_double_decimal_point(std::string_view(m_pos, size_t(p - m_pos)), &consumed);
        if (consumed != size_t(p - m_pos) || std::isinf(value))
            return false;
        out.set_d(value);
        out.source_range = {m_pos, p};
        m_pos = p;
        return true;
    }

    // Decimal digits within the signed 32-bit range; a larger number is no literal.
    bool integer_literal(expr& out) {
        const char* p = digits_end(m_pos);
        if (p == m_pos)
            return false;
        int64_t value = 0;
        for (const char* d = m_pos; d != p; ++d) {
            value = value * 10 + (*d - '0');
            if (value > std::numeric_limits<int32_t>::max())
                return false;
        }
        out.set_i(int32_t(value));
        out.source_range = {m_pos, p};
        m_pos = p;
        return true;
    }

    // The body of a "..." or /.../ literal: text except the delimiter and '\', or '\'
    // followed by any byte. Returns where the closing delimiter must stand.
    const char* quoted_body_end(const char* p, char delimiter) const {
        while (p != m_end && *p != delimiter) {
            if (*p == '\\') {
                if (p + 1 == m_end)
                    break;
                p += 2;
            } else {
                p += utf8_length(p);
            }
        }
        return p;
    }

    // The value is the text between the quotes exactly as written, escapes included.
    bool string_literal(expr& out) {
        if (!at('"'))
            return false;
        const char* open = m_pos;
        m_pos = quoted_body_end(open + 1, '"');
        if (!at('"'))
            fail("literal-char");
        out.set_s(std::string(open + 1, m_pos));
        out.source_range = {open, ++m_pos};
        return true;
    }

    // The range includes both slashes.
    bool regular_expression(SourceRange& literal) {
        const char* save = m_pos;
        skip();
        if (!at('/')) {
            m_pos = save;
            return false;
        }
        const char* open = m_pos;
        m_pos = quoted_body_end(open + 1, '/');
        if (!at('/'))
            fail("literal-char");
        literal = {open, ++m_pos};
        return true;
    }

    const char* const m_end;
    const char* m_pos;
    MyContext& m_context;
    const uintptr_t m_stack_start;
    int m_depth = 0;
    size_t m_text_left = MacroGrammar::max_built_text;
};

} // namespace

} // namespace Plyvex::client

namespace Plyvex {

std::string MacroGrammar::parse(std::string_view tmpl, client::MyContext& context) {
    return client::Parser(tmpl, context).start();
}

bool MacroGrammar::is_keyword(std::string_view word) {
    return std::find(std::begin(client::keywords), std::end(client::keywords), word) !=
           std::end(client::keywords);
}

const std::map<std::string, std::string>& rule_error_messages() {
    static const std::map<std::string, std::string> messages{
        {"eoi", "Unknown syntax error"},
        {"start", "Unknown syntax error"},
        {"text", "Invalid text."},
        {"text_block", "Invalid text block."},
        {"macro", "Invalid macro."},
        {"if_else_output", "Not an {if}{else}{endif} macro."},
        {"legacy_variable_expansion", "Expecting a legacy variable expansion format"},
        {"identifier", "Expecting an identifier."},
        {"conditional_expression", "Expecting a conditional expression."},
        {"logical_or_expression", "Expecting a boolean expression."},
        {"logical_and_expression", "Expecting a boolean expression."},
        {"bool_expr_eval", "Expecting a boolean expression."},
        {"relational_expression", "Expecting an expression."},
        {"additive_expression", "Expecting an expression."},
        {"multiplicative_expression", "Expecting an expression."},
        {"unary_expression", "Expecting an expression."},
        {"optional_parameter", "Expecting a closing brace or an optional parameter."},
        {"one_of_list", "Expecting a list of string patterns (simple text or rexep)"},
        {"regular_expression", "Expecting a regular expression."},
    };
    return messages;
}

} // namespace Plyvex
