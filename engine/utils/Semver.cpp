/*
 * Parses version texts into records, orders them and manages the two C strings a record owns.
 * Parsing works on a private copy that is cut in place: first the metadata, then the pre-release,
 * and what remains is read as dotted numbers. Ordering compares the numbers first and looks at the
 * pre-release only when all three are equal. Parsing and cloning overwrite a record's text
 * pointers without freeing them, so a record in use must go through semver_release first.
 */
#include "engine/utils/Semver.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Plyvex {

namespace {

constexpr size_t max_text_length = 256;
constexpr size_t max_component_length = 50;
constexpr const char* allowed_characters =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-+";

char* duplicate(const char* text) {
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// Base-10 reading of the whole text, saturated to 32 bits; false when
// characters are left over. An empty text reads as 0.
bool read_whole_integer(const std::string& text, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() + text.size();
}

// strtol has already clamped to the range of long, so a component of up to 50 digits ends here at
// INT32_MAX instead of failing.
int32_t saturate(long v) {
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

// Next '.'-separated identifier starting at pos; pos moves past it and its
// dot, so it ends beyond the text's length after the last identifier.
std::string next_identifier(const char* text, size_t& pos) {
    // pos must not exceed the text's length. In "1.2" it goes 0, 2, 4; 4 is beyond the length 3
    // and tells the caller to stop.
    const char* start = text + pos;
    const char* dot = std::strchr(start, '.');
    const size_t len = dot ? size_t(dot - start) : std::strlen(start);
    pos += len + 1;
    return std::string(start, len);
}

} // namespace

char* semver_cut_at(char* text, char delimiter) {
    char* at = std::strchr(text, delimiter);
    if (!at)
        return nullptr;
    // The text is cut only once the copy exists. If the allocation fails, nullptr comes back and
    // the text stays whole, as it does without a delimiter.
    char* rest = duplicate(at + 1);
    if (rest)
        *at = '\0';
    return rest;
}

int semantic_version_parse(const char* text, SemverRecord* record) {
    if (!text || !record)
        return -1;
    const size_t length = std::strlen(text);
    // The longest text accepted has 255 characters. The character check also keeps out white
    // space, which strtol would skip.
    if (length >= max_text_length || std::strspn(text, allowed_characters) != length)
        return -1;
    char* copy = duplicate(text);
    if (!copy)
        return -1;
    // '+' has to be cut first, since metadata may contain '-': "1.2.0+a-b" has metadata "a-b" and
    // no pre-release. Both texts belong to the record even when parsing fails further down, so a
    // caller releases it in that case too.
    record->metadata = semver_cut_at(copy, '+');
    record->prerelease = semver_cut_at(copy, '-');

    // The patch is optional, and a record used before may hold an old one; "1.2" must give 0.
    record->patch = 0;
    int components = 0;
    bool ok = true;
    size_t pos = 0;
    const size_t numbers_length = std::strlen(copy);
    // `<=` lets a trailing dot yield one more, empty component, which reads as 0: "1.2." has three
    // components.
    while (components < 4 && pos <= numbers_length) {
        const std::string component = next_identifier(copy, pos);
        long value = 0;
        if (component.size() > max_component_length || !read_whole_integer(component, value)) {
            ok = false;
            break;
        }
        const int32_t v = saturate(value);
        switch (components++) {
        case 0:
            record->major = v;
            break;
        case 1:
            record->minor = v;
            break;
        case 2:
            record->patch = v;
            break;
        default:
            record->patch = saturate(long(record->patch) * 100 + v);
            break;
        }
    }
    // Components left unread mean more than four.
    const bool more = pos <= numbers_length && components == 4;
    std::free(copy);
    return ok && components >= 2 && !more ? 0 : -1;
}

int semver_prerelease_ordering(const SemverRecord& a, const SemverRecord& b) {
    if (!a.prerelease && !b.prerelease)
        return 0;
    if (!a.prerelease)
        return 1; // a release ranks above a pre-release
    if (!b.prerelease)
        return -1;
    const size_t a_len = std::strlen(a.prerelease);
    const size_t b_len = std::strlen(b.prerelease);
    size_t ia = 0;
    size_t ib = 0;
    // Identifiers are compared pairwise until two differ or a side runs out. "alpha.2" ranks below
    // "alpha.10" because 2 and 10 compare as numbers, and "rc" below "rc.1" because it ends first.
    for (;;) {
        const std::string x = next_identifier(a.prerelease, ia);
        const std::string y = next_identifier(b.prerelease, ib);
        long xv = 0;
        long yv = 0;
        const bool x_numeric = read_whole_integer(x, xv);
        const bool y_numeric = read_whole_integer(y, yv);
        if (x_numeric && y_numeric) {
            if (xv != yv)
                return xv < yv ? -1 : 1;
        } else if (x_numeric) {
            // A numeric identifier ranks below one with letters: "1" comes before "beta".
            return -1;
        } else if (y_numeric) {
            return 1;
        } else {
            // memcmp decides on the shared length; if that is equal, the shorter identifier ranks
            // lower, as "rc" before "rca".
            const size_t common = std::min(x.size(), y.size());
            const int c = std::memcmp(x.data(), y.data(), common);
            if (c != 0)
                return c < 0 ? -1 : 1;
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
        }
        const bool a_more = ia <= a_len;
        const bool b_more = ib <= b_len;
        if (!a_more)
            return b_more ? -1 : 0;
        if (!b_more)
            return 1;
    }
}

int semver_ordering(const SemverRecord& a, const SemverRecord& b) {
    if (a.major != b.major)
        return a.major > b.major ? 1 : -1;
    if (a.minor != b.minor)
        return a.minor > b.minor ? 1 : -1;
    if (a.patch != b.patch)
        return a.patch > b.patch ? 1 : -1;
    return semver_prerelease_ordering(a, b);
}

void semver_clone(SemverRecord* destination, const SemverRecord& source) {
    if (!destination)
        return;
    destination->major = source.major;
    destination->minor = source.minor;
    destination->patch = source.patch;
    // Each record gets its own copy of the texts, so both must be released. An absent text stays
    // nullptr, as it does when the allocation fails.
    destination->metadata = duplicate(source.metadata);
    destination->prerelease = duplicate(source.prerelease);
}

void semver_release(SemverRecord& record) {
    std::free(record.metadata);
    std::free(record.prerelease);
    // Cleared so that releasing the record again does nothing and no stale pointer remains.
    record.metadata = nullptr;
    record.prerelease = nullptr;
}

} // namespace Plyvex
