/*
 * Checks how the attributes of embossed text and SVG volumes become configuration and shape
 * values. Each test builds a flat attribute array with EmbossAttributeList and passes its pointer
 * and count to the readers. Much of what is checked is the result for absent or odd values,
 * because text and SVG volumes have different defaults and several font properties stay unset
 * instead of holding zero.
 */
#include "engine/format/VolumeEmbossAttributes.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {
namespace {

// Expat's flat attribute array over the given pairs, null-terminated.
class EmbossAttributeList {
public:
    // Copies the pairs first, because the strings of the initializer list die with the declaration
    // that made them, while the pointers are used later.
    EmbossAttributeList(std::initializer_list<std::pair<std::string, std::string>> pairs)
        : m_pairs(pairs) {
        // Binding by reference matters: a copied pair would be destroyed after each turn and leave
        // its two pointers dangling.
        for (const auto& [name, value] : m_pairs) {
            m_pointers.push_back(name.c_str());
            m_pointers.push_back(value.c_str());
        }
        // The terminator is stored but left out of count(), so two pairs give five pointers and a
        // count of 4.
        m_pointers.push_back(nullptr);
    }
    const char** data() { return m_pointers.data(); }
    int count() const { return int(m_pointers.size() - 1); }

private:
    // Owns the characters that m_pointers refers to, so it must not change after construction, and
    // the list must outlive every use of data().
    std::vector<std::pair<std::string, std::string>> m_pairs;
    std::vector<const char*> m_pointers;
};

// An optional property stays empty when its value is zero, nearly zero or empty text. Negative
// values count as set: a line gap of -2 and a skew of -0.5 are both kept, while a boldness of 1e-7
// is not.
TEST(VolumeEmbossAttributes, FontPropertiesAreSetOnlyPastTheirThresholds) {
    struct Case {
        const char* name;
        const char* value;
        bool set;
    };
    const Case cases[] = {
        {"char_gap", "0", false},    {"char_gap", "3", true},          {"line_gap", "-2", true},
        {"boldness", "1e-7", false}, {"boldness", "0.0000001", false}, {"boldness", "0.001", true},
        {"skew", "-0.5", true},      {"collection", "0", false},       {"collection", "2", true},
        {"family", "", false},       {"family", "Sans", true},
    };
    for (const Case& c : cases) {
        EmbossAttributeList list({{c.name, c.value}});
        const auto font = read_text_configuration(list.data(), list.count()).font;
        const std::string key = c.name;
        // The last branch takes any other name as the family, so a case for a new property needs
        // its own branch here.
        const bool set = key == "char_gap"     ? font.char_gap.has_value()
                         : key == "line_gap"   ? font.line_gap.has_value()
                         : key == "boldness"   ? font.boldness.has_value()
                         : key == "skew"       ? font.skew.has_value()
                         : key == "collection" ? font.collection_number.has_value()
                                               : font.family.has_value();
        EXPECT_EQ(set, c.set) << c.name << "=" << c.value;
    }
    // The table checks only presence; this confirms that the values themselves arrive.
    EmbossAttributeList gap({{"char_gap", "3"}, {"boldness", "0.001"}});
    const auto font = read_text_configuration(gap.data(), gap.count()).font;
    EXPECT_EQ(font.char_gap, 3);
    EXPECT_FLOAT_EQ(*font.boldness, 0.001f);
}

TEST(VolumeEmbossAttributes, AlignmentsAndDescriptorTypesReadByNameOrDigit) {
    // Names are case-sensitive and a single digit is taken as it is, even 7, which matches no
    // named alignment. Anything else, such as "12" with its two characters, falls back to 1, the
    // value for center.
    const std::pair<const char*, int32_t> horizontal[] = {
        {"right", 2}, {"2", 2}, {"7", 7}, {"Right", 1}, {"12", 1}, {"left", 0}, {"", 1}, {"+", 1}};
    for (const auto& [text, expected] : horizontal) {
        EmbossAttributeList list({{"horizontal", text}});
        EXPECT_EQ(read_horizontal_alignment(list.data(), list.count()), expected) << text;
    }
    EmbossAttributeList none({});
    EXPECT_EQ(read_vertical_alignment(none.data(), none.count()), 1);
    EmbossAttributeList bottom({{"vertical", "bottom"}, {"horizontal", "center"}});
    // The pair holds horizontal first, then vertical: center gives 1 and bottom gives 2.
    EXPECT_EQ(read_text_configuration(bottom.data(), bottom.count()).font.align,
              std::make_pair(1, 2));

    // Unknown type names give 0, and a difference in case is enough to make a name unknown.
    const std::pair<const char*, int32_t> types[] = {
        {"file_name", 4}, {"wxFontDescriptor_Linux", 2}, {"wxfontdescriptor_linux", 0}, {"", 0}};
    for (const auto& [text, expected] : types) {
        EmbossAttributeList list({{"font_descriptor_type", text}});
        EXPECT_EQ(read_text_configuration(list.data(), list.count()).style_type, expected) << text;
    }
}

// The same attribute list feeds two readers: one takes the text, style and font, the other the
// depth and surface flag. Entities are already decoded at this point, so the text holds a plain
// ampersand and angle brackets.
TEST(VolumeEmbossAttributes, TextVolumeKeepsItsTextAndStyle) {
    EmbossAttributeList list({{"text", "Hello & <world>"},
                              {"style_name", "Bold"},
                              {"font_descriptor", "/fonts/a.ttf"},
                              {"line_height", "7.5"},
                              {"per_glyph", "1"},
                              {"weight", "700"},
                              {"depth", "2.5"},
                              {"use_surface", "1"}});
    const VolumeTextConfiguration text = read_text_configuration(list.data(), list.count());
    EXPECT_EQ(text.text, "Hello & <world>");
    EXPECT_EQ(text.style_name, "Bold");
    EXPECT_EQ(text.style_path, "/fonts/a.ttf");
    // The font size comes from the line_height attribute.
    EXPECT_FLOAT_EQ(text.font.size_in_mm, 7.5f);
    EXPECT_TRUE(text.font.per_glyph);
    EXPECT_EQ(text.font.weight, "700");
    EXPECT_FALSE(text.font.face_name.has_value());
    const VolumeEmbossShape shape = read_text_emboss_shape(list.data(), list.count());
    EXPECT_DOUBLE_EQ(shape.depth, 2.5);
    EXPECT_TRUE(shape.use_surface);
    // The list has no scale attribute; this is the scale that text shapes get without one.
    EXPECT_DOUBLE_EQ(shape.scale, 0.000001);
    EXPECT_FALSE(shape.svg_file.has_value());
    EXPECT_FALSE(shape.fix_3mf_tr.has_value());

    // Missing numbers read as 0 for text volumes, including the depth, whereas an SVG shape
    // without a depth gets 10.
    EmbossAttributeList bare({});
    EXPECT_FLOAT_EQ(read_text_configuration(bare.data(), bare.count()).font.size_in_mm, 0.f);
    EXPECT_DOUBLE_EQ(read_text_emboss_shape(bare.data(), bare.count()).depth, 0.);
}

TEST(VolumeEmbossAttributes, SvgShapeDepthHealingAndTransform) {
    EmbossAttributeList no_depth({});
    EXPECT_DOUBLE_EQ(read_svg_emboss_shape(no_depth.data(), no_depth.count()).depth, 10.);
    // A depth too close to zero is replaced by the default, so 0.00005 gives 10, but a negative
    // depth is kept with its sign.
    const std::pair<const char*, double> depths[] = {{"0.00005", 10.}, {"2", 2.}, {"-3", -3.}};
    for (const auto& [text, expected] : depths) {
        EmbossAttributeList list({{"depth", text}});
        EXPECT_DOUBLE_EQ(read_svg_emboss_shape(list.data(), list.count()).depth, expected) << text;
    }
    // The attribute is the inverse of the stored flag, and only "1" clears it. Both "0" and "2"
    // leave the shape healed, as does a missing attribute, which is checked further down.
    const std::pair<const char*, bool> healed[] = {{"1", false}, {"0", true}, {"2", true}};
    for (const auto& [text, expected] : healed) {
        EmbossAttributeList list({{"unhealed", text}});
        EXPECT_EQ(read_svg_emboss_shape(list.data(), list.count()).final_shape.is_healed, expected)
            << text;
    }
    // Eleven numbers are one short of a transform, so the result is the identity; the optional is
    // still set because the attribute was present.
    EmbossAttributeList eleven({{"transform", "1 0 0 0 1 0 0 0 1 5 6"},
                                {"filepath", "/home/u/logo.svg"},
                                {"filepath3mf", "3D/Shapes/logo.svg"},
                                {"scale", "0.25"}});
    const VolumeEmbossShape shape = read_svg_emboss_shape(eleven.data(), eleven.count());
    ASSERT_TRUE(shape.fix_3mf_tr.has_value());
    EXPECT_TRUE(shape.fix_3mf_tr->matrix().isIdentity());
    ASSERT_TRUE(shape.svg_file.has_value());
    EXPECT_EQ(shape.svg_file->path, "/home/u/logo.svg");
    EXPECT_EQ(shape.svg_file->path_in_3mf, "3D/Shapes/logo.svg");
    // The attributes supply only the two paths. The SVG text is a separate archive entry and is
    // not loaded here.
    EXPECT_FALSE(shape.svg_file->file_data);
    EXPECT_DOUBLE_EQ(shape.scale, 0.25);
    EXPECT_TRUE(read_svg_emboss_shape(eleven.data(), eleven.count()).final_shape.is_healed);

    // With all twelve numbers, the last three form the translation.
    EmbossAttributeList moved({{"transform", "1 0 0 0 1 0 0 0 1 5 6 7"}});
    const auto moved_shape = read_svg_emboss_shape(moved.data(), moved.count());
    EXPECT_EQ(moved_shape.fix_3mf_tr->translation(), Vec3d(5, 6, 7));
}

// A count of 3 covers the complete text pair and half of the next one. Even the complete pair is
// ignored, so every value falls back to its default, including the SVG depth of 10.
TEST(VolumeEmbossAttributes, OddCountReadsAsNoAttributes) {
    EmbossAttributeList list({{"text", "abc"}, {"char_gap", "4"}});
    const VolumeTextConfiguration text = read_text_configuration(list.data(), 3);
    EXPECT_EQ(text.text, "");
    EXPECT_FALSE(text.font.char_gap.has_value());
    EXPECT_DOUBLE_EQ(read_svg_emboss_shape(list.data(), 3).depth, 10.);
}

} // namespace
} // namespace Plyvex
