/*
 * Turns an evaluation error into an exception over the given source range, its message marked by
 * '*'.
 */
#include "engine/macro/ExpectationFailure.hpp"

namespace Plyvex::client {

void throw_macro_error(const SourceRange& range, std::string_view message) {
    std::string tag;
    tag.reserve(message.size() + 1);
    tag += '*';
    tag += message;
    throw ExpectationFailure(range.begin, range.end, std::move(tag));
}

} // namespace Plyvex::client
