/*
 * Parses an XML document into a tree of elements and converts attribute text to numbers on
 * request. read_xml_property_tree hands all bytes to the parser in a single call, and the parser
 * calls back into TreeBuilder, which hangs each element below the one currently open. Attributes
 * stay text until a typed reader asks for them, so a bad number is reported on access and not
 * while parsing. The required reads throw FileIOError, while the optional integer read returns
 * nullopt.
 */
#include "engine/format/XmlPropertyTree.hpp"

#include "engine/utils/Exception.hpp"
#include "engine/utils/NumberText.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace Plyvex {

namespace {

// Builds the tree while the parser walks the document; `path` holds the open
// elements, the document node first.
class TreeBuilder final : public ExpatHandler {
public:
    // The document node stays at the bottom of the path, so back() is valid for the root element
    // too. Only its address is kept, so it must outlive the builder.
    explicit TreeBuilder(XmlPropertyTree& document) : m_path{&document} {}

    bool on_start(const char* name, const char** attributes) override {
        // Growing this vector may relocate earlier siblings, but those are closed and no longer on
        // m_path. The open ancestors sit in other vectors, which do not grow until this element
        // ends, so the stored pointers stay valid.
        XmlPropertyTree& node = m_path.back()->children.emplace_back();
        node.name = name;
        // Expat alternates names and values and ends with a null pointer: x="1" y="2" arrives as
        // x, 1, y, 2, null.
        for (int i = 0; attributes[i]; i += 2)
            node.attributes.emplace_back(attributes[i], attributes[i + 1]);
        m_path.push_back(&node);
        return true;
    }
    // Expat reports an end only for an element it has started, so this never pops the document
    // node.
    bool on_end(const char*) override {
        m_path.pop_back();
        return true;
    }
    void on_text(const char* text, int length) override {
        // The text is not null-terminated and one run may arrive in several calls, hence the
        // append with a length.
        m_path.back()->text.append(text, size_t(length));
    }

private:
    std::vector<XmlPropertyTree*> m_path;
};

std::string_view xml_tree_trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void xml_tree_bad_value(const XmlPropertyTree& node, std::string_view attribute,
                                     const std::string& value, const char* wanted) {
    throw FileIOError("The attribute \"" + std::string(attribute) + "\" of <" + node.name +
                      "> is \"" + value.substr(0, 64) + "\", not " + wanted);
}

// The whole text (blanks around it and a leading '+' allowed) as one integer.
template <class Integer>
std::optional<Integer> xml_tree_parse_integer(const std::string& value) {
    std::string_view text = xml_tree_trimmed(value);
    // std::from_chars does not accept a plus sign, so one is removed here; "++5" still fails.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    Integer number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Comparing `end` with the end of the text refuses trailing characters: "12px" stops at the p.
    // A number too large for the type sets `error`, and so does "-1" for an unsigned type.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

template <class Integer>
Integer xml_tree_integer(const XmlPropertyTree& node, std::string_view attribute,
                         const std::string& value, const char* wanted) {
    const std::optional<Integer> number = xml_tree_parse_integer<Integer>(value);
    if (!number)
        xml_tree_bad_value(node, attribute, value, wanted);
    return *number;
}

} // namespace

const std::string& XmlPropertyTree::required_attribute(std::string_view attribute_name) const {
    if (const std::string* value = attribute(attribute_name))
        return *value;
    throw FileIOError("The element <" + name + "> has no attribute \"" +
                      std::string(attribute_name) + "\"");
}

double XmlPropertyTree::attribute_double(std::string_view attribute_name) const {
    const std::string& value = required_attribute(attribute_name);
    const std::string_view text = xml_tree_trimmed(value);
    size_t used = 0;
    const double number = parse_double_decimal_point(text, &used);
    // `used` must cover the trimmed text, so "1.5mm" is refused instead of being read as 1.5.
    if (text.empty() || used != text.size())
        xml_tree_bad_value(*this, attribute_name, value, "a number");
    return number;
}

float XmlPropertyTree::attribute_float(std::string_view attribute_name) const {
    const double number = attribute_double(attribute_name);
    // 1e39 fits a double but not a float, and casting such a value is undefined behaviour, so it
    // is refused before the cast. The attribute is known to exist here, because attribute_double
    // throws otherwise.
    if (std::isfinite(number) && std::fabs(number) > double(std::numeric_limits<float>::max()))
        xml_tree_bad_value(*this, attribute_name, *attribute(attribute_name),
                           "a single-precision number");
    return float(number);
}

int32_t XmlPropertyTree::attribute_int(std::string_view attribute_name) const {
    return xml_tree_integer<int32_t>(*this, attribute_name, required_attribute(attribute_name),
                                     "a 32-bit integer");
}

uint64_t XmlPropertyTree::attribute_uint64(std::string_view attribute_name) const {
    return xml_tree_integer<uint64_t>(*this, attribute_name, required_attribute(attribute_name),
                                      "an unsigned 64-bit integer");
}

std::optional<int32_t>
XmlPropertyTree::optional_attribute_int(std::string_view attribute_name) const {
    const std::string* value = attribute(attribute_name);
    if (!value)
        return std::nullopt;
    return xml_tree_parse_integer<int32_t>(*value);
}

const XmlPropertyTree* XmlPropertyTree::child(std::string_view child_name) const {
    for (const XmlPropertyTree& node : children)
        if (node.name == child_name)
            return &node;
    return nullptr;
}

// The pointer refers into this node and is valid only while its attributes are not changed.
const std::string* XmlPropertyTree::attribute(std::string_view attribute_name) const {
    for (const auto& [key, value] : attributes)
        if (key == attribute_name)
            return &value;
    return nullptr;
}

XmlPropertyTree read_xml_property_tree(std::string_view bytes, const std::string& what,
                                       const ExpatLimits& limits) {
    XmlPropertyTree document;
    {
        TreeBuilder builder(document);
        ExpatParser parser(builder, limits);
        if (!parser.feed(bytes.data(), bytes.size(), true))
            throw FileIOError("Error (" + parser.error_text() + ") while parsing '" + what +
                              "' at line " + std::to_string(parser.line()));
    }
    // The document node is no element itself; the root is its single child.
    if (document.children.size() != 1)
        throw FileIOError("Error (no root element) while parsing '" + what + "'");
    XmlPropertyTree root = std::move(document.children.front());
    return root;
}

} // namespace Plyvex
