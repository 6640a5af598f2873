#include "engine/macro/MacroRegex.hpp"

#include "engine/macro/ExpectationFailure.hpp"

#include <boost/regex.hpp>

#include <iterator>
#include <stdexcept>

namespace Plyvex::client {

namespace {

struct StepsExhausted {};

// A position in the subject that charges every read and move to the evaluation's budget.
// Bidirectional only: with a random-access position the engine would size its own limit
// from the pattern instead of giving up in bounded time.
class CountingPosition {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingPosition() = default;
    CountingPosition(const char* at, size_t* steps_left) : m_at(at), m_steps_left(steps_left) {}

    reference operator*() const {
        step();
        return *m_at;
    }
    pointer operator->() const { return m_at; }
    CountingPosition& operator++() {
        step();
        ++m_at;
        return *this;
    }
    CountingPosition operator++(int) {
        CountingPosition before = *this;
        ++*this;
        return before;
    }
    CountingPosition& operator--() {
        step();
        --m_at;
        return *this;
    }
    CountingPosition operator--(int) {
        CountingPosition before = *this;
        --*this;
        return before;
    }
    friend bool operator==(const CountingPosition& a, const CountingPosition& b) {
        return a.m_at == b.m_at;
    }

private:
    void step() const {
        if (*m_steps_left == 0)
            throw StepsExhausted{};
        --*m_steps_left;
    }

    const char* m_at = nullptr;
    size_t* m_steps_left = nullptr;
};

} // namespace

bool regex_full_match(const std::string& subject, std::string_view pattern,
                      SourceRange pattern_range, RegexCompileReport report, size_t& steps_left) {
    if (pattern.size() > max_regex_pattern_size)
        throw_macro_error(pattern_range, "Regular expression too long: more than " +
                                             std::to_string(max_regex_pattern_size) + " bytes");
    boost::regex re;
    try {
        re.assign(pattern.data(), pattern.data() + pattern.size());
    } catch (const std::runtime_error& e) {
        std::string message = "Regular expression compilation failed";
        if (report == RegexCompileReport::WithDescription)
            message.append(": ").append(e.what());
        throw_macro_error(pattern_range, message);
    }
    // Catastrophic backtracking ends in the step budget or in an exception of the engine
    // (an exhausted match stack) rather than a hang.
    try {
        const char* text = subject.data();
        return boost::regex_match(CountingPosition(text, &steps_left),
                                  CountingPosition(text + subject.size(), &steps_left), re);
    } catch (const StepsExhausted&) {
        throw_macro_error(pattern_range,
                          "Regular expression matching failed: the template's matches took "
                          "more than " +
                              std::to_string(max_regex_steps) + " steps");
    } catch (const std::runtime_error& e) {
        throw_macro_error(pattern_range,
                          std::string("Regular expression matching failed: ") + e.what());
    }
}

} // namespace Plyvex::client
