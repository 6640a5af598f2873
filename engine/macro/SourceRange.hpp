#pragma once

namespace Plyvex::client {

// The text of a template that a value or a name came from: [begin, end) into the
// template, which outlives every range taken from it.
struct SourceRange {
    const char* begin = nullptr;
    const char* end = nullptr;
};

} // namespace Plyvex::client
