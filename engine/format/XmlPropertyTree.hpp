#pragma once

// A configuration XML file as a tree of elements, built by the hardened Expat
// parser so that a hostile file cannot exhaust the stack or the memory.

#include "engine/format/ExpatParser.hpp"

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
};

// The document's root element (and everything below it). Throws FileIOError
// "Error (<why>) while parsing '<what>' at line <n>" for malformed XML, a
// document type declaration, nesting deeper than the limit or too many
// elements.
XmlPropertyTree read_xml_property_tree(std::string_view bytes, const std::string& what,
                                       const ExpatLimits& limits = {});

} // namespace Plyvex
