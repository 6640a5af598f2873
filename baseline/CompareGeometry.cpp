// Transforms, vectors, painted facets and file names against their baseline.

#include "baseline/CompareGeometry.hpp"

#include <cmath>
#include <limits>
#include <optional>

namespace kvbaseline {

namespace {

// A baseline element read as a double; none for anything but a number.
std::optional<double> geometry_double(const Json& value) {
    // The unsigned test comes first because an unsigned number also counts as an integer; read
    // through int64_t, a value above the signed 64-bit maximum would turn negative.
    if (value.is_number_unsigned())
        return double(value.get<uint64_t>());
    if (value.is_number_integer())
        return double(value.get<int64_t>());
    if (value.is_number_float())
        return value.get<double>();
    return std::nullopt;
}

// A baseline element read as a 32-bit integer (floating numbers truncated,
// booleans 0 or 1); none for other kinds or values out of range.
std::optional<int32_t> geometry_int(const Json& value) {
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    const std::optional<double> number = geometry_double(value);
    // NaN has to leave here: both range tests below are false for it, so it would otherwise reach
    // the cast.
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // Truncating before the range test accepts 2147483647.5 as 2147483647, while 2147483648 is
    // refused. Casting a double outside the int32_t range is undefined, so the test has to stay
    // ahead of the cast.
    const double truncated = value.is_number_float() ? std::trunc(*number) : *number;
    if (truncated < double(std::numeric_limits<int32_t>::min()) ||
        truncated > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(truncated);
}

// Element i of an array-like baseline value; null when it has none.
const Json& geometry_element(const Json& baseline, size_t i) {
    // One shared null that outlives the call, so a reference to it can be returned. It matches no
    // entity value, which turns a short array into a reported difference instead of an
    // out-of-range access.
    static const Json none;
    return baseline.is_array() && i < baseline.size() ? baseline[i] : none;
}

// A strict, absolute test: 1.0 agrees with 1.0000005 but not with 1.000002. NaN on either side
// makes it false, and so do two equal infinities, whose difference is NaN.
bool within_tolerance(double a, double b) {
    return std::fabs(a - b) < 1e-6;
}

} // namespace

bool compare_transform(const Json& baseline, const Plyvex::Transform3d& entity,
                       CompareContext& context) {
    // Twelve numbers (rows 0 to 2 with the translation); nine, the linear part
    // only, in baselines recorded before the translation was.
    const size_t size = baseline.is_array() ? json_size(baseline) : 0;
    // A value that is no array has size 0 here and is refused too, so the indexing below stays
    // within 9 or 12 existing elements.
    if (size != 12 && size != 9) {
        context.add_error("The baseline does NOT Transform3d while the object is.");
        return false;
    }
    // Element k stands at row k / columns and column k % columns. Element 7 is (1, 3), part of the
    // translation, among twelve numbers, but (2, 1) among nine, where the entity's translation
    // goes uncompared.
    const int columns = size == 12 ? 4 : 3;
    const int count = 3 * columns;
    double read[12];
    bool equal = true;
    for (int k = 0; k < count; ++k) {
        const std::optional<double> value = geometry_double(baseline[size_t(k)]);
        // A number that is not one cannot match.
        read[k] = value ? *value : std::numeric_limits<double>::quiet_NaN();
        // After the first difference only the test is skipped; the loop still fills read, because
        // the message prints both matrices whole.
        if (equal && !within_tolerance(read[k], entity(k / columns, k % columns)))
            equal = false;
    }
    if (equal)
        return true;
    const auto label = [columns](int k) {
        return "M(" + std::to_string(k / columns) + ", " + std::to_string(k % columns) + ") = ";
    };
    std::string message = "The baseline transform is ";
    for (int k = 0; k < count; ++k)
        message += label(k) + number_text(read[k]);
    message += "while object transform is ";
    for (int k = 0; k < count; ++k)
        message += label(k) + number_text(entity(k / columns, k % columns));
    context.add_error(message);
    return false;
}

bool compare_point(const Json& baseline, const Plyvex::Point& entity, CompareContext& context) {
    if (!baseline.is_array() && json_size(baseline) != 2) {
        context.add_error("The baseline type is NOT Vec2crd. ");
        return false;
    }
    const std::optional<int32_t> x = geometry_int(geometry_element(baseline, 0));
    const std::optional<int32_t> y = geometry_int(geometry_element(baseline, 1));
    // An empty optional differs from any number, so an element that is missing or out of range
    // fails here and is printed as null.
    if (x == entity.x && y == entity.y)
        return true;
    const auto shown = [](const std::optional<int32_t>& v) {
        return v ? std::to_string(*v) : std::string("null");
    };
    context.add_error("The baseline value is [ " + shown(x) + ", " + shown(y) +
                      " ] while the object value is [" + std::to_string(entity.x) + ", " +
                      std::to_string(entity.y) + ")");
    return false;
}

bool compare_vec3d(const Json& baseline, const Plyvex::Vec3d& entity, CompareContext& context) {
    if (!baseline.is_array() && json_size(baseline) != 3) {
        context.add_error("The baseline type is NOT Vec3d. ");
        return false;
    }
    double read[3];
    bool equal = true;
    for (int k = 0; k < 3; ++k) {
        const std::optional<double> value = geometry_double(geometry_element(baseline, size_t(k)));
        // NaN stands for an element that is no number: it fails the tolerance test whatever the
        // entity holds, and still fills its place in the message.
        read[k] = value ? *value : std::numeric_limits<double>::quiet_NaN();
        equal = equal && within_tolerance(read[k], entity[k]);
    }
    if (equal)
        return true;
    context.add_error("The baseline value is [" + number_text(read[0]) + ", " +
                      number_text(read[1]) + ", " + number_text(read[2]) +
                      " ] while the object value is [" + number_text(entity.x()) + ", " +
                      number_text(entity.y()) + ", " + number_text(entity.z()) + "]");
    return false;
}

bool compare_vec3f(const Json& baseline, const Plyvex::Vec3f& entity, CompareContext& context) {
    if (!baseline.is_array() && json_size(baseline) != 3) {
        context.add_error("The baseline type is NOT Vec3f. ");
        return false;
    }
    float read[3];
    bool equal = true;
    for (int k = 0; k < 3; ++k) {
        const std::optional<double> value = geometry_double(geometry_element(baseline, size_t(k)));
        // A finite value beyond the float range, such as 1e39, must not reach the cast, whose
        // result would be undefined; it becomes NaN and so a difference. Infinities and NaN may be
        // cast, since a float can hold them, but they fail the test below as well.
        const bool fits = value && !(std::isfinite(*value) &&
                                     std::fabs(*value) > double(std::numeric_limits<float>::max()));
        read[k] = fits ? float(*value) : std::numeric_limits<float>::quiet_NaN();
        // The baseline is rounded to float first, so a recorded 0.1 equals the entity's 0.1f
        // exactly. Above 16, neighbouring floats lie at least 1.9e-6 apart, so only identical
        // values pass there.
        equal = equal && double(std::fabs(read[k] - entity[k])) < 1e-6;
    }
    if (equal)
        return true;
    context.add_error("The baseline value is[" + number_text(double(read[0])) + ", " +
                      number_text(double(read[1])) + ", " + number_text(double(read[2])) +
                      " ] while the object value is [" + number_text(double(entity.x())) + ", " +
                      number_text(double(entity.y())) + ", " + number_text(double(entity.z())) +
                      "]");
    return false;
}

bool compare_index_triple(const Json& baseline, const Plyvex::Vec3i32& entity,
                          CompareContext& context) {
    if (!baseline.is_array() && json_size(baseline) != 3) {
        context.add_error("The baseline type is NOT Vec3d. ");
        return false;
    }
    std::optional<int32_t> read[3];
    bool equal = true;
    for (int k = 0; k < 3; ++k) {
        // Indices are read as the coordinates of a point are, so true counts as 1 and 4.9 as 4;
        // after that no tolerance applies.
        read[k] = geometry_int(geometry_element(baseline, size_t(k)));
        equal = equal && read[k] == entity[k];
    }
    if (equal)
        return true;
    const auto shown = [](const std::optional<int32_t>& v) {
        return v ? std::to_string(*v) : std::string("null");
    };
    context.add_error("The baseline value is [" + shown(read[0]) + ", " + shown(read[1]) + ", " +
                      shown(read[2]) + " ] while the object value is [" +
                      std::to_string(entity[0]) + ", " + std::to_string(entity[1]) + ", " +
                      std::to_string(entity[2]) + "]");
    return false;
}

bool compare_facets_annotation(const Json& baseline, const Plyvex::FacetsAnnotation& entity,
                               CompareContext& context) {
    if (!baseline.is_array()) {
        context.add_error("The baseline is NOT an array while the group is");
        return false;
    }
    const Plyvex::PaintData& data = entity.data();
    const size_t m = baseline.size();
    const size_t n = data.triangles.size();
    // The loop below uses one index for both sides, so the sizes must agree before it starts. Two
    // empty sides agree.
    if (m != n) {
        context.add_error("The baseline support_facets size is " + std::to_string(m) +
                          " while the group size is " + std::to_string(n));
        return false;
    }
    bool equal = true;
    for (size_t i = 0; i < n; ++i) {
        // Records are paired by position, so the same facets in another order count as
        // differences.
        const Json& record = baseline[i];
        const std::optional<int32_t> a = geometry_int(geometry_element(record, 0));
        const std::optional<int32_t> b = geometry_int(geometry_element(record, 1));
        const Json& c = geometry_element(record, 2);
        const auto [first, second] = data.triangles[i];
        // The facet's paint as its hex text: a changed state is a changed paint.
        const std::string paint = entity.triangle_to_hex(first);
        // The paint must match character for character. The kind test has to precede get_ref,
        // which throws when the value is no string.
        if (a == first && b == second && c.is_string() && c.get_ref<const std::string&>() == paint)
            continue;
        const auto shown = [](const std::optional<int32_t>& v) {
            return v ? std::to_string(*v) : std::string("null");
        };
        // Needed for the message only. A third element that is no string has already failed the
        // match; a missing one is printed as null.
        const std::string c_text = c.is_string()    ? c.get<std::string>()
                                   : c.is_boolean() ? (c.get<bool>() ? "1" : "0")
                                                    : std::string(c.dump());
        context.add_error("The baseline support_facet is " + shown(a) + ", " + shown(b) + ", " +
                          c_text + " while the group size is " + std::to_string(first) + ", " +
                          std::to_string(second) + ", " + paint);
        // The loop goes on, so each differing facet gets an error of its own.
        equal = false;
    }
    return equal;
}

std::string file_name_of(const std::string& path) {
    std::string rest = path;
    // A drive name ("C:") is no part of the file name.
    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z')))
        rest.erase(0, 2);
    // Both separators count on all platforms: "a/b\c.stl" gives "c.stl". Removing the drive first
    // matters when no separator follows it, as in "C:part.stl", which gives "part.stl".
    const size_t separator = rest.find_last_of("/\\");
    // With a trailing separator, separator + 1 equals the length, which substr accepts and answers
    // with an empty text.
    return separator == std::string::npos ? rest : rest.substr(separator + 1);
}

bool compare_file_name(const Json& baseline, const std::string& entity, CompareContext& context) {
    if (!baseline.is_string()) {
        context.add_error("The baseline value is NOT file while the object value is. ");
        return false;
    }
    const std::string& read = baseline.get_ref<const std::string&>();
    // Only the entity is cut to its file name. "/models/cube.stl" agrees with a baseline
    // "cube.stl", but a baseline "models/cube.stl" can match no entity, since file_name_of returns
    // no separators.
    if (read == file_name_of(entity))
        return true;
    // The entity's full path is printed, though its directories had no part in the result.
    context.add_error("The baseline value is " + read + " while the object value is " + entity);
    return false;
}

} // namespace kvbaseline
