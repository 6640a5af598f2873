#include "engine/format/XmlPropertyTree.hpp"

#include "engine/utils/Exception.hpp"

namespace Plyvex {

namespace {

// Builds the tree while the parser walks the document; `path` holds the open
// elements, the document node first.
class TreeBuilder final : public ExpatHandler {
public:
    explicit TreeBuilder(XmlPropertyTree& document) : m_path{&document} {}

    bool on_start(const char* name, const char** attributes) override {
        XmlPropertyTree& node = m_path.back()->children.emplace_back();
        node.name = name;
        for (int i = 0; attributes[i]; i += 2)
            node.attributes.emplace_back(attributes[i], attributes[i + 1]);
        m_path.push_back(&node);
        return true;
    }
    bool on_end(const char*) override {
        m_path.pop_back();
        return true;
    }
    void on_text(const char* text, int length) override {
        m_path.back()->text.append(text, size_t(length));
    }

private:
    std::vector<XmlPropertyTree*> m_path;
};

} // namespace

const XmlPropertyTree* XmlPropertyTree::child(std::string_view child_name) const {
    for (const XmlPropertyTree& node : children)
        if (node.name == child_name)
            return &node;
    return nullptr;
}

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
    if (document.children.size() != 1)
        throw FileIOError("Error (no root element) while parsing '" + what + "'");
    XmlPropertyTree root = std::move(document.children.front());
    return root;
}

} // namespace Plyvex
