/*
 * Checks the XML reader from both sides: one small document is read and its tree inspected, then
 * malformed or oversized documents must fail with a message that tells the cause. The failure
 * cases go through a helper that turns the thrown error into text, so each check can look for its
 * own phrase.
 */
#include "engine/format/XmlPropertyTree.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Plyvex {
namespace {

TEST(XmlPropertyTree, ElementsAttributesAndText) {
    const XmlPropertyTree root =
        read_xml_property_tree("<?xml version=\"1.0\"?>\n<config><object id=\"1\"><metadata "
                               "key=\"name\" value=\"a&amp;b\"/>"
                               "</object><plate>text<x/>more</plate></config>",
                               "Metadata/model_settings.config");
    EXPECT_EQ(root.name, "config");
    ASSERT_EQ(root.children.size(), 2u);
    const XmlPropertyTree* object = root.child("object");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(*object->attribute("id"), "1");
    EXPECT_EQ(object->attribute("missing"), nullptr);
    EXPECT_EQ(*object->child("metadata")->attribute("value"), "a&b");
    // Text on both sides of a child element is joined in order, with nothing put in for the child.
    EXPECT_EQ(root.child("plate")->text, "textmore");
}

// The message of the read's failure, or empty when it did not fail.
std::string property_tree_failure(const std::string& xml) {
    // Only FileIOError is caught, so an exception of another type escapes and fails the test. A
    // read that succeeds gives empty text, in which no phrase is found.
    try {
        read_xml_property_tree(xml, "entry.xml");
    } catch (const FileIOError& error) {
        return error.what();
    }
    return {};
}

TEST(XmlPropertyTree, HostileDocumentsFailWithTheirReason) {
    std::string deep;
    for (int i = 0; i < 1000000; ++i)
        deep += "<a>";
    EXPECT_NE(property_tree_failure(deep).find("nest deeper than 128 levels"), std::string::npos);
    const std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                               "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]><lolz>&lol2;</lolz>";
    EXPECT_NE(property_tree_failure(laughs).find("document type declaration is not allowed"),
              std::string::npos);
    EXPECT_NE(property_tree_failure("<a><b></a>").find("while parsing 'entry.xml' at line 1"),
              std::string::npos);
    EXPECT_NE(property_tree_failure("").find("entry.xml"), std::string::npos);
    std::string wide = "<a>";
    for (int i = 0; i < 1000; ++i)
        wide += "<b/>";
    wide += "</a>";
    // The root and its 1000 children make 1001 elements: over a limit of 100, but just allowed by
    // 1001, so the limit itself still passes.
    EXPECT_THROW(read_xml_property_tree(wide, "wide.xml", ExpatLimits{8, 100}), FileIOError);
    EXPECT_NO_THROW(read_xml_property_tree(wide, "wide.xml", ExpatLimits{8, 1001}));
}

} // namespace
} // namespace Plyvex
