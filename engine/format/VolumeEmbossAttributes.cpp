/*
 * Turns the attribute list of a text or SVG volume element into the configuration and shape
 * records of the model. Each record reader starts from a default-constructed record and fetches
 * values by name through the shared lookups, so the order of the attributes does not matter and
 * nothing is kept between calls. Words such as alignments and descriptor types are translated
 * through small constant tables. The integer and float lookups give 0 for an absent and for an
 * unreadable value, so the readers cannot tell the two apart.
 */
#include "engine/format/VolumeEmbossAttributes.hpp"

#include "engine/format/ProjectXmlText.hpp"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace Plyvex {

namespace {

struct EmbossNamedValue {
    std::string_view name;
    int32_t value;
};

// The numbers are those the digit form of the attribute gives, so "right" and "2" read alike.
constexpr EmbossNamedValue emboss_horizontal_names[] = {{"left", 0}, {"center", 1}, {"right", 2}};
constexpr EmbossNamedValue emboss_vertical_names[] = {{"top", 0}, {"middle", 1}, {"bottom", 2}};
// 0 does not appear here, because read_text_configuration uses it for a missing or unknown type.
constexpr EmbossNamedValue emboss_font_descriptor_types[] = {{"wxFontDescriptor_Windows", 1},
                                                             {"wxFontDescriptor_Linux", 2},
                                                             {"wxFontDescriptor_MacOsX", 3},
                                                             {"file_name", 4}};

// The comparison is exact and case-sensitive: "Left" is not found and gives `missing`.
template <size_t N>
int32_t emboss_lookup(const EmbossNamedValue (&table)[N], std::string_view name, int32_t missing) {
    for (const EmbossNamedValue& entry : table)
        if (entry.name == name)
            return entry.value;
    return missing;
}

template <size_t N>
int32_t emboss_alignment(const char** attributes, int count, const char* key,
                         const EmbossNamedValue (&table)[N]) {
    const std::string text = xml_attribute_text(attributes, count, key);
    if (text.empty())
        return 1;
    // A lone digit is returned without consulting the table, so "7" gives 7. "12" has two
    // characters, is looked up as a word, is not found and gives 1.
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9')
        return text[0] - '0';
    return emboss_lookup(table, text, 1);
}

// Smallest magnitude a float property must exceed to count as set (2^-23).
constexpr float emboss_float_epsilon = 1.1920929e-07f;

std::optional<std::string> emboss_optional_text(const char** attributes, int count,
                                                const char* key) {
    std::string text = xml_attribute_text(attributes, count, key);
    if (text.empty())
        return std::nullopt;
    return text;
}

// nullopt means that the element has no transform text. Text that is present but does not hold
// twelve numbers gives the identity, so a set result does not prove that a matrix was read.
std::optional<Transform3d> emboss_fix_transform(const char** attributes, int count) {
    const std::string text = xml_attribute_text(attributes, count, "transform");
    if (text.empty())
        return std::nullopt;
    return transform3d_from_3mf_attribute(text);
}

} // namespace

int32_t read_horizontal_alignment(const char** attributes, int count) {
    return emboss_alignment(attributes, count, "horizontal", emboss_horizontal_names);
}

int32_t read_vertical_alignment(const char** attributes, int count) {
    return emboss_alignment(attributes, count, "vertical", emboss_vertical_names);
}

VolumeTextConfiguration read_text_configuration(const char** attributes, int count) {
    VolumeTextConfiguration configuration;
    configuration.style_name = xml_attribute_text(attributes, count, "style_name");
    configuration.style_path = xml_attribute_text(attributes, count, "font_descriptor");
    configuration.style_type =
        emboss_lookup(emboss_font_descriptor_types,
                      xml_attribute_text(attributes, count, "font_descriptor_type"), 0);
    VolumeTextConfiguration::FontProperties& font = configuration.font;
    // A gap of 0 leaves the field at its default, so "0" and a missing attribute end alike;
    // negative gaps are stored.
    if (const int32_t gap = xml_attribute_int(attributes, count, "char_gap"); gap != 0)
        font.char_gap = gap;
    if (const int32_t gap = xml_attribute_int(attributes, count, "line_gap"); gap != 0)
        font.line_gap = gap;
    // The magnitude decides, not the sign: -0.5 is stored, while 0 leaves the default in place.
    if (const float boldness = xml_attribute_float(attributes, count, "boldness");
        std::fabs(boldness) > emboss_float_epsilon)
        font.boldness = boldness;
    if (const float skew = xml_attribute_float(attributes, count, "skew");
        std::fabs(skew) > emboss_float_epsilon)
        font.skew = skew;
    // The test also keeps the conversion to unsigned exact; -1 would become 4294967295.
    if (const int32_t collection = xml_attribute_int(attributes, count, "collection");
        collection > 0)
        font.collection_number = uint32_t(collection);
    // Only the number 1 switches this on; "true" has no digits, reads as 0 and leaves it off.
    font.per_glyph = xml_attribute_int(attributes, count, "per_glyph") == 1;
    font.align = {read_horizontal_alignment(attributes, count),
                  read_vertical_alignment(attributes, count)};
    font.size_in_mm = xml_attribute_float(attributes, count, "line_height");
    font.family = emboss_optional_text(attributes, count, "family");
    font.face_name = emboss_optional_text(attributes, count, "face_name");
    font.style = emboss_optional_text(attributes, count, "style");
    font.weight = emboss_optional_text(attributes, count, "weight");
    configuration.text = xml_attribute_text(attributes, count, "text");
    return configuration;
}

VolumeEmbossShape read_text_emboss_shape(const char** attributes, int count) {
    VolumeEmbossShape shape;
    shape.scale = 0.000001;
    shape.depth = double(xml_attribute_float(attributes, count, "depth"));
    shape.use_surface = xml_attribute_int(attributes, count, "use_surface") == 1;
    shape.fix_3mf_tr = emboss_fix_transform(attributes, count);
    return shape;
}

VolumeEmbossShape read_svg_emboss_shape(const char** attributes, int count) {
    VolumeEmbossShape shape;
    // The attribute states the opposite of the field: only 1 marks the outline as not healed, so
    // an element without it counts as healed.
    shape.final_shape.is_healed = xml_attribute_int(attributes, count, "unhealed") != 1;
    shape.scale = double(xml_attribute_float(attributes, count, "scale"));
    // The fallback below looks at the magnitude: 0.00005 becomes 10, but -2 stays -2.
    shape.depth = double(xml_attribute_float(attributes, count, "depth"));
    // A shape without depth would emboss nothing.
    if (std::fabs(shape.depth) < 0.0001)
        shape.depth = 10.;
    shape.use_surface = xml_attribute_int(attributes, count, "use_surface") == 1;
    shape.fix_3mf_tr = emboss_fix_transform(attributes, count);
    // The file record is stored even when both path attributes are missing, then with empty paths;
    // read_text_emboss_shape leaves svg_file untouched.
    VolumeEmbossShape::SvgFile file;
    file.path = xml_attribute_text(attributes, count, "filepath");
    file.path_in_3mf = xml_attribute_text(attributes, count, "filepath3mf");
    shape.svg_file = std::move(file);
    return shape;
}

} // namespace Plyvex
