/*
 * Converts between the attribute texts of project XML and the reader's values: numbers,
 * transforms, vectors, paint and face properties. The attribute readers share one lookup, and the
 * number parsers do not depend on the locale. Text that cannot be read gives a neutral value, such
 * as zero or the identity, instead of an error, so a caller that must tell the two apart has to
 * check for itself. The append functions add to a string the caller owns.
 */
#include "engine/format/ProjectXmlText.hpp"

#include "engine/utils/TextFiles.hpp"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

namespace Plyvex {

namespace {

// Reads the longest prefix that is a number, after optional blanks, as atof
// would in the "C" locale; 0 when there is none.
double leading_double(std::string_view text) {
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over here: "
    // +1.5mm" gives 1.5.
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t' ||
                                   text[start] == '\n' || text[start] == '\r'))
        ++start;
    if (start < text.size() && text[start] == '+')
        ++start;
    double value = 0.;
    const auto result =
        fast_float::from_chars(text.data() + start, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.;
}

// Pieces between single spaces (two spaces make an empty piece).
std::vector<std::string_view> split_at_spaces(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(' ', start);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

const char* xml_attribute_value(const char** attributes, int count, const char* name) {
    // A negative count means that the list ends at a null name, as in {"id", "7", null}. A
    // positive count covers names and values together and must therefore be even. The pointer
    // returned belongs to the list.
    if (!attributes || !name || count == 0 || (count > 0 && count % 2 != 0))
        return nullptr;
    for (int i = 0; (count < 0 || i + 1 < count) && attributes[i]; i += 2)
        if (std::strcmp(attributes[i], name) == 0)
            return attributes[i + 1];
    return nullptr;
}

std::string xml_attribute_text(const char** attributes, int count, const char* name) {
    const char* value = xml_attribute_value(attributes, count, name);
    return value ? std::string(value) : std::string();
}

int32_t xml_attribute_int(const char** attributes, int count, const char* name) {
    const char* value = xml_attribute_value(attributes, count, name);
    if (!value)
        return 0;
    bool negative = false;
    if (*value == '+' || *value == '-')
        negative = *value++ == '-';
    int64_t magnitude = 0;
    // One above the int32 maximum, so that -2147483648 can still be formed. Capping at every digit
    // keeps the product within 64 bits: "99999999999" stops at the cap and is clamped to
    // 2147483647. Blanks are not skipped, so " 5" gives 0.
    constexpr int64_t cap = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; *value >= '0' && *value <= '9'; ++value)
        magnitude = std::min(cap, magnitude * 10 + (*value - '0'));
    const int64_t signed_value = negative ? -magnitude : magnitude;
    return int32_t(std::clamp<int64_t>(signed_value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

float xml_attribute_float(const char** attributes, int count, const char* name) {
    const char* value = xml_attribute_value(attributes, count, name);
    if (!value)
        return 0.f;
    float number = 0.f;
    // Unlike leading_double, this skips neither blanks nor a plus sign, so " 1.5" gives 0.
    const auto result = fast_float::from_chars(value, value + std::strlen(value), number);
    return result.ec == std::errc() ? number : 0.f;
}

Transform3d transform3d_from_3mf_attribute(std::string_view text) {
    Transform3d transform = Transform3d::Identity();
    if (text.empty())
        return transform;
    const std::vector<std::string_view> pieces = split_at_spaces(text);
    // Any other count gives the identity, and a doubled space is enough to cause that, as it adds
    // an empty thirteenth piece.
    if (pieces.size() != 12)
        return transform;
    // The numbers run column by column, three rows each: k = 10 goes to row 1 of column 3, the y
    // translation. The bottom row keeps its identity values.
    for (size_t k = 0; k < 12; ++k)
        transform.matrix()(Eigen::Index(k % 3), Eigen::Index(k / 3)) = leading_double(pieces[k]);
    return transform;
}

// An empty result means no fault. The check is useful after parsing, since from_chars also accepts
// "nan" and "inf" as numbers.
std::string transform3d_fault(const Transform3d& transform) {
    return transform.matrix().allFinite() ? std::string() : std::string("it is not finite");
}

void write_3mf_transform(std::ostream& out, const Transform3d& transform) {
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row) {
            out << transform.matrix()(row, column);
            // No blank after the last number: the reader above would see a thirteenth piece and
            // fall back to the identity.
            if (column != 3 || row != 2)
                out << ' ';
        }
}

float unit_scale_to_mm(std::string_view unit) {
    if (unit == "micron")
        return 0.001f;
    if (unit == "centimeter")
        return 10.f;
    if (unit == "inch")
        return 25.4f;
    if (unit == "foot")
        return 304.8f;
    if (unit == "meter")
        return 1000.f;
    // Millimetres and unknown units both end here.
    return 1.f;
}

Vec3d parse_vec3_text(std::string_view text) {
    if (text.empty())
        return Vec3d::Zero();
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // Runs of blanks count as one separator here, unlike in split_at_spaces. The loop may collect
    // a fourth piece, just to show that there are too many: "1  2 3" is read, while "1 2 3 4"
    // gives zero.
    while (pieces.size() <= 3) {
        const size_t end = text.find(' ', start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        start = text.find_first_not_of(' ', end);
        if (start == std::string_view::npos) {
            pieces.emplace_back(); // a trailing separator ends in an empty piece
            break;
        }
    }
    if (pieces.size() != 3)
        return Vec3d::Zero();
    return Vec3d(leading_double(pieces[0]), leading_double(pieces[1]), leading_double(pieces[2]));
}

void append_xml_int(std::string& out, int64_t value) {
    // A 64-bit integer takes at most 20 characters with its sign. to_chars writes no terminator,
    // so the length comes from the end pointer.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    out.append(digits, size_t(end - digits));
}

// Nine significant digits are enough to read the same float back; 0.1f is written as 0.100000001.
void append_xml_float9(std::string& out, float value) {
    char digits[40];
    const auto end =
        std::to_chars(digits, digits + sizeof(digits), double(value), std::chars_format::general, 9)
            .ptr;
    out.append(digits, size_t(end - digits));
}

// Writes nothing for an unpainted triangle, so the attribute appears only where there is paint.
void append_paint_attribute(std::string& out, const char* name, const FacetsAnnotation& paint,
                            int triangle) {
    if (paint.empty())
        return;
    const std::string hex = paint.triangle_to_hex(triangle);
    if (hex.empty())
        return;
    out += ' ';
    out += name;
    out += "=\"";
    out += hex;
    out += '"';
}

std::string hex8(int32_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(8, '0');
    // Unsigned, so the shift brings in zeros: -1 gives "ffffffff" and 255 gives "000000ff". Digits
    // are filled from the right.
    uint32_t bits = uint32_t(value);
    for (int k = 7; k >= 0; --k, bits >>= 4)
        text[size_t(k)] = digits[bits & 0xF];
    return text;
}

void write_hex8(std::ostream& out, int32_t value) {
    out << hex8(value);
}

std::string face_property_text(const FaceAttribute& property) {
    if (property.kind < 1 || property.kind > 3)
        return {};
    std::string text = std::to_string(property.kind);
    // A zero area is left out. Kind 2 with area 1.5 becomes "2 1.500000", which
    // face_property_from_text reads back.
    if (property.area != 0.)
        text += " " + format_to_string("%f", property.area);
    return text;
}

FaceAttribute face_property_from_text(std::string_view text) {
    FaceAttribute property;
    int32_t kind = 0;
    size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    if (start < text.size() && text[start] == '+')
        ++start;
    // When no number is found, kind stays 0 and the default property is returned by the range
    // check.
    std::from_chars(text.data() + start, text.data() + text.size(), kind);
    if (kind < 1 || kind > 3)
        return property;
    property.kind = kind;
    const size_t blank = text.find(' ');
    if (blank != std::string_view::npos)
        property.area = leading_double(text.substr(blank + 1));
    return property;
}

} // namespace Plyvex
