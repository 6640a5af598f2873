// Variables of the macro language: names looked up as configuration options, indices into
// vector options, reading options as values, assignments to output variables and the
// bracketed legacy forms.

#include "engine/config/DynamicConfig.hpp"
#include "engine/config/options/ConfigDefinition.hpp"
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/config/tables/CredentialOptions.hpp"
#include "engine/macro/ExpectationFailure.hpp"
#include "engine/macro/MyContext.hpp"
#include "engine/utils/NumberText.hpp"

#include <limits>
#include <string_view>

namespace Plyvex::client {

namespace {

// Links of "ratio_over" followed before the chain counts as unresolvable (the table's
// links end after one or two; a longer chain is a cycle).
constexpr int max_ratio_over_hops = 16;

// Shared by all the ways the chain in read_float_or_percent can break: no definition, no base
// option, an unsuitable base type or too many hops.
constexpr std::string_view ratio_over_failure =
    "FloatOrPercent variable failed to resolve the \"ratio_over\" dependencies";

// Options whose values are line widths: widths in mm only the flow code can compute.
bool is_line_width_key(std::string_view key) {
    // Only the end of the key counts, so "line_width" itself matches as well as any longer name
    // with that ending.
    return key.ends_with("line_width");
}

// Options are looked up by std::string, while a name is only a range inside the template.
std::string key_of(SourceRange name) {
    return std::string(name.begin, name.end);
}

// Options of one type code always have the same class layout (the configuration core
// relies on it too).
template <typename T>
const T& as(const ConfigOption& option) {
    // The cast is unchecked, so callers must have tested type() first; a wrong `T` would be
    // undefined behaviour.
    return static_cast<const T&>(option);
}
// References hold options as const, so the constness is cast away here. assign_variable tests
// `writable` before it gets this far, and lookup_variable sets that flag only for options found in
// output_variables.
template <typename T>
T& as_mutable(const ConfigOption& option) {
    // Only options of the caller's non-const output configuration are ever written.
    return static_cast<T&>(const_cast<ConfigOption&>(option));
}

const ConfigOptionVectorBase& as_vector(const ConfigOption& option) {
    return as<ConfigOptionVectorBase>(option);
}

// The text of a scalar option as the older forms print it: strings as they are, other
// options in their serialised form.
std::string option_text(const ConfigOption& option) {
    if (option.type() == coString)
        return as<ConfigOptionString>(option).value;
    return option.serialize();
}

// Element `index` of a non-empty vector, or element 0 when the index is past its end.
std::string element_text(const ConfigOptionVectorBase& vector, size_t index) {
    // All elements are serialised to obtain one, and the chosen text is moved out of the temporary
    // list. Callers must have refused an empty vector, because the fallback reads element 0.
    std::vector<std::string> texts = vector.serialize_items();
    return std::move(texts[index < texts.size() ? index : 0]);
}

// Points have no value kind of their own and become text such as "[1.5, 2]", so a template can
// print or join them but not calculate with them.
std::string point_text(const Eigen::Vector2d& point) {
    return "[" + float_to_string_decimal_point(point.x(), -1) + ", " +
           float_to_string_decimal_point(point.y(), -1) + "]";
}

// A right side stored into an integer option.
int32_t integer_value(const expr& value) {
    // Callers must run require_numeric_right_side first, since anything that is not mvInt is read
    // as a double here. A fraction is cut off: 2.9 is stored as 2.
    return value.kind() == mvInt ? value.i() : double_to_int(value.d());
}

void require_numeric_right_side(const expr& value) {
    if (!value.numeric())
        throw_macro_error(value.source_range, "Right side is not a numeric expression");
}

// Numbers are not taken as truth values: assigning 1 to a bool option is an error.
void require_bool(const expr& value) {
    if (value.kind() != mvBool)
        throw_macro_error(value.source_range, "Right side is not a boolean expression");
}

// The decimal digits of an older-form index; a number too large for the index type
// saturates (and so selects element 0 like any index past the end).
size_t saturating_index(std::string_view digits) {
    // Expects characters already checked to be digits. An empty text gives 0, so a name that ends
    // in its separator selects element 0.
    size_t value = 0;
    constexpr size_t limit = std::numeric_limits<size_t>::max();
    for (char c : digits) {
        const auto digit = size_t(c - '0');
        // The test comes before the multiplication, which could wrap around. If the limit were
        // 255, "256" would reach 25 with digit 6, and 25 > (255 - 6) / 10 = 24 saturates, while
        // "255" gives 25 > 25, which is false, and passes. Once saturated, the value stays at the
        // limit for all further digits.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return value;
}

} // namespace

// An index of -1 stands for "no index given"; a template cannot produce it because apply_index
// refuses negative numbers.
size_t vector_element(const OptWithPos& reference) {
    if (reference.index == -1)
        throw_macro_error(reference.source_range,
                          "Referencing a vector variable when scalar is expected");
    const ConfigOptionVectorBase& vector = as_vector(*reference.option);
    if (vector.empty())
        throw_macro_error(reference.source_range, "Indexing an empty vector variable");
    // Reads past the end fall back to element 0, so a vector with one element answers for any
    // index. Writes do not share this rule: assign_variable refuses such an index.
    return size_t(reference.index) < vector.size() ? size_t(reference.index) : 0;
}

const ConfigOption* MyContext::get_option(const std::string& key) const {
    // Templates come from projects and profiles of any origin: the print host's secrets
    // must not be written into G-code or file names.
    if (is_credential_option(key))
        return nullptr;
    // The first layer that knows the key wins: overrides, then own_variables, then outer_config,
    // each of which may be absent. Output variables are not searched here, so the bracketed forms
    // and the "ratio_over" chain do not see them.
    if (overrides != nullptr)
        if (const ConfigOption* option = overrides->get_option(key))
            return option;
    if (own_variables != nullptr)
        if (const ConfigOption* option = own_variables->get_option(key))
            return option;
    if (outer_config != nullptr)
        return outer_config->get_option(key);
    return nullptr;
}

OptWithPos MyContext::lookup_variable(SourceRange name) const {
    const std::string key = key_of(name);
    OptWithPos reference;
    reference.source_range = name;
    reference.option = get_option(key);
    // Output variables come last, so a name that also exists in a readable layer resolves there
    // and stays read-only. The credential test is repeated because get_option answers null for a
    // credential key, which would otherwise be looked up among the outputs.
    if (reference.option == nullptr && output_variables != nullptr && !is_credential_option(key)) {
        reference.option = output_variables->get_option(key, false);
        reference.writable = reference.option != nullptr;
    }
    if (reference.option == nullptr)
        throw_macro_error(name, "Not a variable name");
    return reference;
}

// Only the kind of option and the sign are settled here. Emptiness and the upper bound are left to
// the later read or write, which treat an index past the end differently.
void MyContext::apply_index(OptWithPos& reference, int32_t index) const {
    if (!is_vector_type(reference.option->type()))
        throw_macro_error(reference.source_range, "Cannot index a scalar variable");
    if (index < 0)
        throw_macro_error(reference.source_range,
                          "Referencing a vector variable with a negative index");
    reference.index = index;
}

void MyContext::read_variable(const OptWithPos& reference, expr& out) const {
    const ConfigOption& option = *reference.option;
    const SourceRange name = reference.source_range;
    // Set before the value is read, so that a later operator error on this value points at the
    // variable's name.
    out.source_range = name;
    if (is_vector_type(option.type())) {
        const size_t index = vector_element(reference);
        switch (option.type()) {
        case coFloats:
        case coPercents:
            out.set_d(as<ConfigOptionVector<double>>(option).values[index]);
            break;
        // Elements of an enum vector read as integers, whereas a scalar enum below reads as its
        // serialised text. Templates compare the two differently, so neither form can be changed
        // alone.
        case coInts:
        case coEnums:
            out.set_i(as<ConfigOptionVector<int32_t>>(option).values[index]);
            break;
        case coStrings:
            out.set_s(as<ConfigOptionVector<std::string>>(option).values[index]);
            break;
        case coPoints:
            out.set_s(point_text(as<ConfigOptionVector<Eigen::Vector2d>>(option).values[index]));
            break;
        case coBools:
            // Bools are stored as bytes in a vector, and any non-zero byte counts as true.
            out.set_b(as<ConfigOptionVector<uint8_t>>(option).values[index] != 0);
            break;
        default:
            throw_macro_error(name, "Unknown vector variable type");
        }
        return;
    }
    switch (option.type()) {
    case coFloat:
    case coPercent:
        out.set_d(option.getFloat());
        break;
    case coInt:
        out.set_i(option.getInt());
        break;
    case coString:
        out.set_s(as<ConfigOptionString>(option).value);
        break;
    case coFloatOrPercent:
        // The key goes along because the name decides how the value is resolved: by the line width
        // resolver or through the "ratio_over" of its definition.
        out.set_d(
            read_float_or_percent(key_of(name), as<ConfigOptionFloatOrPercent>(option), name));
        break;
    case coPoint:
    case coEnum:
        out.set_s(option.serialize());
        break;
    case coBool:
        out.set_b(option.getBool());
        break;
    default:
        throw_macro_error(name, "Unknown scalar variable type");
    }
}

double MyContext::line_width(const std::string& key, const ConfigOptionFloatOrPercent& option,
                             SourceRange name) const {
    // Both a missing resolver and an empty function object are refused, since calling either would
    // fail outside the macro error path.
    if (line_width_resolver == nullptr || !*line_width_resolver)
        throw_macro_error(name, "Line widths cannot be resolved in this context");
    return (*line_width_resolver)(key, option, *this, active_extruder);
}

// A percentage is taken of the option its definition names in "ratio_over", which may be
// relative itself.
double MyContext::read_float_or_percent(const std::string& key,
                                        const ConfigOptionFloatOrPercent& option,
                                        SourceRange name) const {
    // Comes before the percent test, so a line width given in mm goes through the resolver too.
    if (is_line_width_key(key))
        return line_width(key, option, name);
    if (!option.percent)
        return option.value;
    // `value` collects the factors met along the chain. With 50% of an option that is itself 80%
    // of a float of 0.4, it starts at 0.5, becomes 0.5 * 80 * 0.01 = 0.4 at the first hop, and the
    // float ends the chain with 0.4 * 0.4 = 0.16.
    double value = option.value * 0.01;
    const ConfigOptionDefinition* definition =
        option_definitions != nullptr ? option_definitions->get(key) : nullptr;
    for (int hop = 0;; ++hop) {
        // Hops 0 to 15 may each follow a link; the next one fails, which ends a cycle such as two
        // options that are relative to each other.
        if (definition == nullptr || hop == max_ratio_over_hops || definition->ratio_over.empty())
            throw_macro_error(name, ratio_over_failure);
        const std::string& base_key = definition->ratio_over;
        const ConfigOption* base = get_option(base_key);
        if (base == nullptr)
            throw_macro_error(name, ratio_over_failure);
        if (is_line_width_key(base_key)) {
            // The resolver takes a ConfigOptionFloatOrPercent, so a base of another type must be
            // refused before the cast.
            if (base->type() != coFloatOrPercent)
                throw_macro_error(name, ratio_over_failure);
            return value * line_width(base_key, as<ConfigOptionFloatOrPercent>(*base), name);
        }
        if (base->type() == coFloat)
            return value * base->getFloat();
        if (base->type() == coFloatOrPercent) {
            const auto& relative = as<ConfigOptionFloatOrPercent>(*base);
            // The base's number is a factor in both cases; only a relative base needs the further
            // 0.01 and another hop.
            value *= relative.value;
            if (!relative.percent)
                return value;
            value *= 0.01;
        }
        // option_definitions cannot be null here, because the first definition came from it and
        // was tested above.
        definition = option_definitions->get(base_key);
    }
}

void MyContext::assign_variable(const OptWithPos& reference, const expr& value) const {
    const ConfigOption& option = *reference.option;
    const SourceRange name = reference.source_range;
    // This must stay ahead of all the writes below, which cast constness away and would otherwise
    // change the caller's input configuration.
    if (!reference.writable)
        throw_macro_error(name, "Cannot modify a read-only variable");
    if (is_vector_type(option.type())) {
        if (reference.index == -1)
            throw_macro_error(name,
                              "Referencing an output vector variable when scalar is expected");
        const ConfigOptionVectorBase& vector = as_vector(option);
        if (vector.empty())
            throw_macro_error(name, "Indexing an empty vector variable");
        const auto index = size_t(reference.index);
        // An output vector is neither grown nor redirected to element 0: with 2 elements, index 2
        // is an error, so a wrong index cannot overwrite another element.
        if (index >= vector.size())
            throw_macro_error(name, "Index out of range");
        switch (option.type()) {
        case coFloats:
        case coPercents:
            // The right side is checked before the store, so a failed assignment leaves the option
            // as it was.
            require_numeric_right_side(value);
            as_mutable<ConfigOptionVector<double>>(option).values[index] = value.as_double();
            break;
        case coInts:
            require_numeric_right_side(value);
            as_mutable<ConfigOptionVector<int32_t>>(option).values[index] = integer_value(value);
            break;
        case coStrings:
            // String options accept a value of any kind and store its text, so the number 3 is
            // kept as "3".
            as_mutable<ConfigOptionVector<std::string>>(option).values[index] = value.to_text();
            break;
        case coBools:
            require_bool(value);
            as_mutable<ConfigOptionVector<uint8_t>>(option).values[index] = value.b() ? 1 : 0;
            break;
        default:
            throw_macro_error(name, "Unsupported output vector variable type");
        }
        return;
    }
    // Points, enums and float-or-percent options can be read by templates but not assigned; they
    // end in the default branch.
    switch (option.type()) {
    case coFloat:
    case coPercent:
        require_numeric_right_side(value);
        as_mutable<ConfigOptionFloat>(option).value = value.as_double();
        break;
    case coInt:
        require_numeric_right_side(value);
        as_mutable<ConfigOptionInt>(option).value = integer_value(value);
        break;
    case coString:
        as_mutable<ConfigOptionString>(option).value = value.to_text();
        break;
    case coBool:
        require_bool(value);
        as_mutable<ConfigOptionBool>(option).value = value.b();
        break;
    default:
        throw_macro_error(name, "Unsupported output scalar variable type");
    }
}

void MyContext::expand_legacy(SourceRange name, std::string& out) const {
    const std::string key = key_of(name);
    // A vector named without an index yields the element of the active extruder, or element 0 if
    // the vector is shorter.
    size_t index = active_extruder;
    // The whole name is tried first, so an option really called "a_1" takes precedence over
    // element 1 of a vector "a".
    const ConfigOption* option = get_option(key);
    if (option == nullptr) {
        // name_<digits>: element <digits> of the vector "name".
        const size_t split = key.rfind('_');
        if (split == std::string::npos)
            throw_macro_error(name, "Variable does not exist");
        // Splitting at the last underscore keeps the earlier ones in the name: "a_b_2" is element
        // 2 of "a_b".
        option = get_option(key.substr(0, split));
        if (option == nullptr)
            throw_macro_error(name, "Variable does not exist");
        if (!is_vector_type(option->type()))
            throw_macro_error(name, "Trying to index a scalar variable");
        const std::string_view digits = std::string_view(key).substr(split + 1);
        // The error covers just the part after the underscore. `split` is an offset into the key,
        // and it fits the template too because the key is an exact copy of the name.
        for (char c : digits)
            if (c < '0' || c > '9')
                throw_macro_error({name.begin + split + 1, name.end}, "Invalid vector index");
        index = saturating_index(digits);
    } else if (!is_vector_type(option->type())) {
        out += option_text(*option);
        return;
    }
    const ConfigOptionVectorBase& vector = as_vector(*option);
    if (vector.empty())
        throw_macro_error(name, "Indexing an empty vector variable");
    out += element_text(vector, index);
}

void MyContext::expand_legacy_indexed(SourceRange name, SourceRange index_name,
                                      std::string& out) const {
    // A trailing "_" of the name may be left out of the key.
    auto find = [this](std::string key) {
        // The exact key has priority, and at most one underscore is dropped: "a_" is looked up as
        // "a_" and then as "a". The index name goes through the same search.
        const ConfigOption* option = get_option(key);
        if (option == nullptr && key.ends_with('_')) {
            key.pop_back();
            option = get_option(key);
        }
        return option;
    };
    const ConfigOption* option = find(key_of(name));
    if (option == nullptr)
        throw_macro_error(name, "Variable does not exist");
    if (!is_vector_type(option->type()))
        throw_macro_error(name, "Trying to index a scalar variable");
    const ConfigOptionVectorBase& vector = as_vector(*option);
    if (vector.empty())
        throw_macro_error(name, "Indexing an empty vector variable");
    const ConfigOption* index_option = find(key_of(index_name));
    if (index_option == nullptr)
        throw_macro_error(name, "Variable does not exist");
    // Only a scalar integer can serve as the index; a vector of integers is refused, as there is
    // no way to say which element is meant.
    if (index_option->type() != coInt)
        throw_macro_error(name, "Indexing variable has to be integer");
    const int32_t index = index_option->getInt();
    // Must precede the conversion to size_t, where -1 would turn into a huge index and silently
    // select element 0. An index past the end does select element 0, as in expand_legacy.
    if (index < 0)
        throw_macro_error(name, "Negative vector index");
    out += element_text(vector, size_t(index));
}

} // namespace Plyvex::client
