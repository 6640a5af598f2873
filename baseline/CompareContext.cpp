// The comparison context, its messages and the comparisons of plain values.

#include "baseline/CompareContext.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace kvbaseline {

void CompareContext::add_error(const std::string& message) {
    last_error.clear();
    std::string joined;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i != 0)
            joined += "->";
        joined += path[i];
    }
    // The host's test suite reads these lines from standard output; one write
    // per line keeps lines whole when other output is interleaved.
    const std::string line = "error:" + joined + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    last_error = "error:" + joined + "\n";
}

std::string number_text(double value) {
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%f", value);
    if (length >= 0 && size_t(length) < sizeof buffer)
        return buffer;
    // Values beyond 1e20 need more room than the buffer.
    std::string text(size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%f", value);
    text.pop_back();
    return text;
}

std::string number_text(int64_t value) {
    return std::to_string(value);
}
std::string number_text(uint64_t value) {
    return std::to_string(value);
}

std::string json_type_name(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "'null'";
    case Json::value_t::object:
        return "'object'";
    case Json::value_t::array:
        return "'array'";
    case Json::value_t::string:
        return "'string'";
    case Json::value_t::boolean:
        return "'boolean'";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "'integral'";
    case Json::value_t::number_float:
        return "'float'";
    default:
        return "'UNKNOWN'";
    }
}

size_t json_size(const Json& value) {
    return value.size();
}

std::string type_mismatch_message(const Json& baseline, const std::string& entity_word) {
    return "The baseline type is " + json_type_name(baseline) + " while the entity type is '" +
           entity_word + "'";
}

std::string value_mismatch_message(const std::string& baseline, const std::string& entity) {
    return "The baseline value is " + baseline + " while the entity value is " + entity;
}

std::string group_size_message(size_t baseline, size_t entity) {
    return "The baseline group size is" + std::to_string(baseline) +
           "while the entity group size is" + std::to_string(entity);
}

bool has_key(const Json& baseline, const std::string& key, CompareContext& context) {
    if (baseline.is_object() && baseline.contains(key))
        return true;
    context.add_error("The baseline does NOT have object named " + key + " while the object does");
    return false;
}

bool expect_array(const Json& baseline, CompareContext& context) {
    if (baseline.is_array())
        return true;
    context.add_error("The baseline is not an array while the entity group is.");
    return false;
}

bool expect_map(const Json& baseline, CompareContext& context) {
    if (baseline.is_array())
        return true;
    context.add_error("The baseline is not an map while the entity map is.");
    return false;
}

namespace {

bool baseline_is_arithmetic(const Json& baseline) {
    return baseline.is_boolean() || baseline.is_number();
}

// A floating baseline number truncated toward zero into 64 bits; none when it
// is not finite or lies outside that range.
std::optional<int64_t> baseline_truncated(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double truncated = std::trunc(value);
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
        return std::nullopt;
    return int64_t(truncated);
}

// The baseline number as a signed 64-bit integer (booleans 0 or 1, unsigned
// values by their bits); none for a floating value out of range.
std::optional<int64_t> baseline_integer(const Json& baseline) {
    if (baseline.is_boolean())
        return baseline.get<bool>() ? 1 : 0;
    if (baseline.is_number_unsigned())
        return int64_t(baseline.get<uint64_t>());
    if (baseline.is_number_integer())
        return baseline.get<int64_t>();
    return baseline_truncated(baseline.get<double>());
}

// The text of the baseline value in a value-mismatch message when it could not
// be read as the entity's kind.
std::string unreadable_text(const Json& baseline) {
    return baseline.is_number_float() ? number_text(baseline.get<double>()) : baseline.dump();
}

template <class Entity>
bool compare_integral(const Json& baseline, Entity entity, CompareContext& context) {
    if (!baseline_is_arithmetic(baseline)) {
        context.add_error(type_mismatch_message(baseline, "arithmetic"));
        return false;
    }
    const std::optional<int64_t> read = baseline_integer(baseline);
    if (!read) {
        context.add_error(
            value_mismatch_message(unreadable_text(baseline), number_text(int64_t(entity))));
        return false;
    }
    // The low bits of the baseline, as many as the entity has.
    const auto narrowed = Entity(uint64_t(*read));
    if (narrowed == entity)
        return true;
    context.add_error(
        value_mismatch_message(number_text(int64_t(narrowed)), number_text(int64_t(entity))));
    return false;
}

} // namespace

bool compare_value(const Json& baseline, int8_t entity, CompareContext& context) {
    return compare_integral(baseline, entity, context);
}

bool compare_value(const Json& baseline, uint8_t entity, CompareContext& context) {
    return compare_integral(baseline, entity, context);
}

namespace {

// A floating baseline truncated toward zero must lie in [low, high] to be read
// as a 32-bit entity; outside it cannot match and is reported as a mismatch.
template <class Entity>
bool compare_bounded(const Json& baseline, Entity entity, int64_t low, int64_t high,
                     CompareContext& context) {
    if (baseline.is_number_float()) {
        const std::optional<int64_t> read = baseline_truncated(baseline.get<double>());
        if (!read || *read < low || *read > high) {
            context.add_error(
                value_mismatch_message(unreadable_text(baseline), number_text(int64_t(entity))));
            return false;
        }
    }
    return compare_integral(baseline, entity, context);
}

} // namespace

bool compare_value(const Json& baseline, int32_t entity, CompareContext& context) {
    return compare_bounded(baseline, entity, std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max(), context);
}

bool compare_value(const Json& baseline, uint32_t entity, CompareContext& context) {
    // Negative values are taken by their low 32 bits, as integers are.
    return compare_bounded(baseline, entity, std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<uint32_t>::max(), context);
}

bool compare_value(const Json& baseline, bool entity, CompareContext& context) {
    if (!baseline.is_boolean()) {
        // Only a boolean reads as a flag.
        context.add_error(type_mismatch_message(baseline, "arithmetic"));
        return false;
    }
    const bool read = baseline.get<bool>();
    if (read == entity)
        return true;
    context.add_error(value_mismatch_message(read ? "1" : "0", entity ? "1" : "0"));
    return false;
}

bool compare_value(const Json& baseline, uint64_t entity, CompareContext& context) {
    if (!baseline.is_number()) {
        context.add_error(type_mismatch_message(baseline, "arithmetic"));
        return false;
    }
    uint64_t read = 0;
    if (baseline.is_number_float()) {
        const double value = baseline.get<double>();
        if (!std::isfinite(value) || std::trunc(value) < 0 ||
            std::trunc(value) >= 18446744073709551616.0) {
            context.add_error(
                value_mismatch_message(unreadable_text(baseline), number_text(entity)));
            return false;
        }
        read = uint64_t(std::trunc(value));
    } else
        read = baseline.is_number_unsigned() ? baseline.get<uint64_t>()
                                             : uint64_t(baseline.get<int64_t>());
    if (read == entity)
        return true;
    context.add_error(value_mismatch_message(number_text(read), number_text(entity)));
    return false;
}

bool compare_value(const Json& baseline, float entity, CompareContext& context) {
    if (!baseline_is_arithmetic(baseline)) {
        context.add_error(type_mismatch_message(baseline, "arithmetic"));
        return false;
    }
    float read = 0.f;
    if (baseline.is_boolean())
        read = baseline.get<bool>() ? 1.f : 0.f;
    else if (baseline.is_number_unsigned())
        read = float(baseline.get<uint64_t>());
    else if (baseline.is_number_integer())
        read = float(baseline.get<int64_t>());
    else {
        const double value = baseline.get<double>();
        if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max())) {
            context.add_error(
                value_mismatch_message(number_text(value), number_text(double(entity))));
            return false;
        }
        read = float(value);
    }
    const float difference = read - entity;
    if (std::fabs(difference) < 1e-6f)
        return true;
    context.add_error(
        value_mismatch_message(number_text(double(read)), number_text(double(entity))));
    return false;
}

bool compare_value(const Json& baseline, double entity, CompareContext& context) {
    if (!baseline.is_number()) {
        context.add_error(type_mismatch_message(baseline, "arithmetic"));
        return false;
    }
    double read = 0.;
    if (baseline.is_number_unsigned())
        read = double(baseline.get<uint64_t>());
    else if (baseline.is_number_integer())
        read = double(baseline.get<int64_t>());
    else
        read = baseline.get<double>();
    if (std::fabs(read - entity) < 1e-6)
        return true;
    context.add_error(value_mismatch_message(number_text(read), number_text(entity)));
    return false;
}

bool compare_string(const Json& baseline, const std::string& entity, CompareContext& context) {
    if (!baseline.is_string()) {
        context.add_error(type_mismatch_message(baseline, "string"));
        return false;
    }
    const std::string& read = baseline.get_ref<const std::string&>();
    if (read == entity)
        return true;
    context.add_error(value_mismatch_message(read, entity));
    return false;
}

bool check_not_empty(const Json& baseline, const void* entity, CompareContext& context) {
    if (baseline.empty() && entity != nullptr) {
        context.add_error("The baseline is empty while the entity is NOT");
        return false;
    }
    return true;
}

} // namespace kvbaseline
