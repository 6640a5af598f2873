#pragma once

// A configuration XML file as a tree of elements, built by the hardened Expat
// parser so that a hostile file cannot exhaust the stack or the memory.

#include "engine/format/ExpatParser.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Plyvex {

struct XmlPropertyTree {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    // Character data directly inside the element, pieces joined.
    std::string text;
    std::vector<XmlPropertyTree> children;

    // The first child of that name, or nullptr.
    const XmlPropertyTree* child(std::string_view child_name) const;
    // The attribute's value, or nullptr when absent.
    const std::string* attribute(std::string_view attribute_name) const;

    // Typed attribute reads: the whole value (blanks around it allowed) must
    // be one number of the type, with '.' as decimal point whatever the
    // locale. Throw FileIOError naming the element, the attribute and the
    // value when the attribute is absent or does not convert.
    const std::string& required_attribute(std::string_view attribute_name) const;
    double attribute_double(std::string_view attribute_name) const;
    float attribute_float(std::string_view attribute_name) const;
    int32_t attribute_int(std::string_view attribute_name) const;
    uint64_t attribute_uint64(std::string_view attribute_name) const;
    // nullopt when absent or not a 32-bit integer.
    std::optional<int32_t> optional_attribute_int(std::string_view attribute_name) const;
};

// The document's root element (and everything below it). Throws FileIOError
// "Error (<why>) while parsing '<what>' at line <n>" for malformed XML, a
// document type declaration, nesting deeper than the limit or too many
// elements.
XmlPropertyTree read_xml_property_tree(std::string_view bytes, const std::string& what,
                                       const ExpatLimits& limits = {});

} // namespace Plyvex
