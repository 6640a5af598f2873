/*
 * Keeps the paint trees of a volume's facets end to end in one bit stream, with a sorted list of
 * where each begins. A tree's end is not stored but taken from the next entry, so order matters to
 * every lookup. Whole paintings and single paint strings are both checked before anything is
 * stored. Resetting or replacing the painting renews the timestamp, appending a string does not,
 * and copying between annotations is skipped when the timestamps match.
 */
#include "engine/model/FacetsAnnotation.hpp"

#include "engine/model/PaintTreeCheck.hpp"
#include "engine/utils/Exception.hpp"

#include <scrivo/KVLog.h>

#include <algorithm>

namespace Plyvex {

namespace {

uint8_t hex_value(char c) {
    if (c >= '0' && c <= '9')
        return uint8_t(c - '0');
    if (c >= 'A' && c <= 'F')
        return uint8_t(c - 'A' + 10);
    return 0;
}

constexpr char hex_digits[] = "0123456789ABCDEF";

} // namespace

void FacetsAnnotation::reset() {
    m_data.triangles.clear();
    m_data.bits.clear();
    touch();
}

void FacetsAnnotation::set_data(PaintData data) {
    // Every reader takes a facet's bits as running from its start to the next facet's start
    // (the last one's to the end of the stream): those ranges must lie in the stream.
    const size_t size = data.bits.size();
    // Starting below zero lets facet 0 pass the ascending test.
    int32_t previous_facet = -1;
    size_t previous_start = 0;
    for (const auto& [facet, start] : data.triangles) {
        if (facet < 0)
            throw InvalidArgument("Paint data: negative facet index " + std::to_string(facet));
        if (facet <= previous_facet)
            throw InvalidArgument("Paint data: facet " + std::to_string(facet) +
                                  " does not follow facet " + std::to_string(previous_facet) +
                                  " in ascending order");
        // Equal starts and a start at the very end pass, giving empty ranges: in a 12-bit stream,
        // starts 0, 8, 12 are accepted, while 8 followed by 4 is refused.
        if (start < 0 || size_t(start) < previous_start || size_t(start) > size)
            throw InvalidArgument("Paint data: the bits of facet " + std::to_string(facet) +
                                  " start at " + std::to_string(start) + ", outside " +
                                  std::to_string(previous_start) + " to " + std::to_string(size));
        previous_facet = facet;
        previous_start = size_t(start);
    }
    m_data = std::move(data);
    touch();
}

bool FacetsAnnotation::triangle_from_hex(int triangle, std::string_view digits) {
    size_t position = digits.size(); // the last character is the first nibble
    // A dry run over the digits, with -1 marking their end. Checking first means a rejected string
    // never leaves partial bits in the stream.
    const char* fault = triangle < 0 ? "negative facet index" : paint_tree_fault([&]() -> int {
        return position == 0 ? -1 : hex_value(digits[--position]);
    });
    if (fault != nullptr) {
        scrivo::KVLog::Instance().warn("FacetsAnnotation: paint string of facet {} rejected: {}",
                                       triangle, fault);
        return false;
    }
    // The start is the stream length before the digits go in: with 8 bits stored, "A10" starts at
    // 8, pushes 0, 1, A and ends at 20.
    m_data.triangles.emplace_back(triangle, int32_t(m_data.bits.size()));
    for (auto c = digits.rbegin(); c != digits.rend(); ++c)
        m_data.bits.push_nibble(hex_value(*c));
    return true;
}

std::string FacetsAnnotation::triangle_to_hex(int triangle) const {
    const auto& map = m_data.triangles;
    const auto entry = std::lower_bound(
        map.begin(), map.end(), triangle,
        [](const std::pair<int32_t, int32_t>& e, int index) { return e.first < index; });
    // The search stops at the first entry not below the index, which for an unpainted facet is a
    // later facet or the end.
    if (entry == map.end() || entry->first != triangle)
        return {};
    const size_t begin = size_t(entry->second);
    const size_t end = entry + 1 == map.end() ? m_data.bits.size() : size_t((entry + 1)->second);
    // Rounds up to whole digits: 12 bits give 3 characters, and so would 10.
    std::string out(size_t(end - begin + 3) / 4, '0');
    // The first group of bits is the last character.
    size_t character = out.size();
    for (size_t position = begin; position < end; position += 4) {
        const auto count = unsigned(std::min<size_t>(4, end - position));
        out[--character] = hex_digits[m_data.bits.bits(position, count)];
    }
    return out;
}

void FacetsAnnotation::assign(const FacetsAnnotation& other) {
    if (timestamp() == other.timestamp())
        return;
    // The data is copied before the timestamp, so a copy that throws leaves the stamps different
    // and the next call tries again.
    m_data = other.m_data;
    set_timestamp(other.timestamp());
}

} // namespace Plyvex
