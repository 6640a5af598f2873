#include "engine/macro/MacroRegex.hpp"

#include "engine/macro/ExpectationFailure.hpp"

#include <boost/regex.hpp>

#include <stdexcept>

namespace Plyvex::client {

bool regex_full_match(const std::string& subject, std::string_view pattern,
                      SourceRange pattern_range, RegexCompileReport report) {
    boost::regex re;
    try {
        re.assign(pattern.data(), pattern.data() + pattern.size());
    } catch (const std::runtime_error& e) {
        std::string message = "Regular expression compilation failed";
        if (report == RegexCompileReport::WithDescription)
            message.append(": ").append(e.what());
        throw_macro_error(pattern_range, message);
    }
    // Catastrophic backtracking or an exhausted match stack ends in an exception of the
    // engine rather than a hang.
    try {
        return boost::regex_match(subject, re);
    } catch (const std::runtime_error& e) {
        throw_macro_error(pattern_range,
                          std::string("Regular expression matching failed: ") + e.what());
    }
}

} // namespace Plyvex::client
