/*
 * Checks the text and file helpers: XML escaping, formatting into strings, memory sizes,
 * whole-file reads and writes, UTF-8 repair and the folder settings. Most tests are tables or
 * single calls with exact results. The file test works in a scratch folder, and the environment
 * test changes a process-wide variable that it has to put back.
 */
#include "engine/utils/TextFiles.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace Plyvex {
namespace {

namespace fs = std::filesystem;

TEST(TextFiles, XmlEscaping) {
    struct Case {
        const char* text;
        const char* escaped;
        const char* escaped_keeping_brackets;
    };
    // The flag spares only the angle brackets; ampersands and quotes are escaped either way. Text
    // that is already escaped gets escaped again, so "&amp;" becomes "&amp;amp;".
    const Case cases[] = {
        {"x < 1 & y > 2", "x &lt; 1 &amp; y &gt; 2", "x < 1 &amp; y > 2"},
        {"it's \"so\"", "it&apos;s &quot;so&quot;", "it&apos;s &quot;so&quot;"},
        {"&amp;", "&amp;amp;", "&amp;amp;"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escape_xml_text(c.text, false), c.escaped);
        EXPECT_EQ(escape_xml_text(c.text, true), c.escaped_keeping_brackets);
    }
    struct Back {
        const char* text;
        const char* unescaped;
    };
    // Unescaping is a single pass: "&amp;lt;" must stop at "&lt;" and not go on to "<". An
    // ampersand that starts no complete entity stays as it is.
    const Back backs[] = {
        {"&amp;lt;", "&lt;"}, {"&quot;&apos;", "\"'"}, {"it&apos;s &quot;so&quot;", "it's \"so\""},
        {"a & b", "a & b"},   {"&lt;&gt;", "<>"},      {"x &amp y &", "x &amp y &"},
    };
    for (const Back& b : backs) {
        SCOPED_TRACE(b.text);
        EXPECT_EQ(unescape_xml_text(b.text), b.unescaped);
    }
}

TEST(TextFiles, FormatToStringAroundTheInitialBuffer) {
    // The terminator needs a byte of its own, so an off-by-one in the buffer size would show at
    // one of the lengths around 200; 5000 needs a far larger buffer.
    for (size_t n : {0u, 199u, 200u, 201u, 5000u}) {
        const std::string expected = std::string(n, 'a');
        EXPECT_EQ(format_to_string("%s", expected.c_str()), expected) << n;
    }
    EXPECT_EQ(format_to_string("%d-%s-%.2f", 7, "x", 0.5), "7-x-0.50");
}

TEST(TextFiles, MemorySizes) {
    struct Case {
        uint64_t bytes;
        const char* text;
    };
    // A megabyte is 1,000,000 bytes here, rounded to the nearest: 499999 gives 0 and 500000 gives
    // 1. Grouping comes after rounding, so 999999999 becomes "1,000MB".
    const Case cases[] = {
        {0, "0MB"},
        {499999, "0MB"},
        {500000, "1MB"},
        {999999999, "1,000MB"},
        {1234567890, "1,235MB"},
        {1234567890123, "1,234,568MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_memory_size_mb(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(process_memory_summary(false), "");
    const std::string summary = process_memory_summary(true);
    // Finding the text at position 0 with rfind is a starts-with check; the leading space is part
    // of the summary.
    EXPECT_EQ(summary.rfind(" WorkingSet: ", 0), 0u) << summary;
    EXPECT_NE(summary.find("; PrivateBytes: "), std::string::npos) << summary;
    EXPECT_NE(summary.find("; Pagefile(peak): "), std::string::npos) << summary;
}

TEST(TextFiles, WholeFilesWithUtf8Names) {
    const testing_support::ScratchDir scratch;
    const fs::path& dir = scratch.dir();
    const std::string name = (dir / "gr\xC3\xBC\xC3\x9F.bin").string();
    // The explicit length keeps the zero byte in the middle. The characters make 14 bytes and the
    // literal's own terminator is the 15th, so the content also ends in a zero byte.
    const std::string content("line\r\n\0binary\xFF", 15);
    write_text_file(name, content);
    // The old content shows that reading replaces the string and does not append to it.
    std::string back = "old";
    read_text_file(name, back);
    EXPECT_EQ(back, content);
    // Writing an empty text must truncate the existing file, not leave its old bytes.
    write_text_file(name, "");
    read_text_file(name, back);
    EXPECT_EQ(back, "");
    EXPECT_THROW(read_text_file((dir / "missing").string(), back), std::system_error);
    EXPECT_THROW(write_text_file((dir / "no" / "dir").string(), "x"), std::system_error);
}

TEST(TextFiles, CodePageConversionDropsInvalidSequences) {
    EXPECT_EQ(utf8_to_system_codepage(""), "");
    EXPECT_EQ(system_codepage_to_utf8("gr\xC3\xBC\xC3\x9F"), "gr\xC3\xBC\xC3\x9F");
    // The literal is split because 'b' is a hex digit and would otherwise become part of the \xFF
    // escape.
    EXPECT_EQ(utf8_to_system_codepage("a\xFF"
                                      "b\xC3"),
              "ab");
    EXPECT_EQ(utf8_to_system_codepage("\xED\xA0\x80x"), "x"); // encoded surrogate
    // Replacing keeps a mark where each broken byte was.
    EXPECT_EQ(replace_invalid_utf8("a\xFF"
                                   "b\xC3\xBC\xC3"),
              "a\xEF\xBF\xBD"
              "b\xC3\xBC\xEF\xBF\xBD");
}

TEST(TextFiles, ProcessFacts) {
    EXPECT_EQ(current_process_id(), uint32_t(getpid()));
    EXPECT_EQ(application_name_and_version(), "Revidezi_Rezid 1.9.1");
    // Comparing addresses shows that each call hands out the same object, and that the two folders
    // are separate objects.
    EXPECT_EQ(&resources_dir(), &resources_dir());
    EXPECT_NE(&resources_dir(), &temporary_files_dir());
}

// The environment names the resources folder; unset or empty, the folder
// compiled in (an absolute path, never one relative to the working directory).
TEST(TextFiles, ResourcesFolderFromTheEnvironment) {
    const char* before = std::getenv("PLYVEX_RESOURCES_DIR");
    // Copied before the first setenv, which may invalidate the pointer from getenv.
    const std::string saved = before ? before : "";
    ::setenv("PLYVEX_RESOURCES_DIR", "/opt/plyvex resources", 1);
    EXPECT_EQ(default_resources_dir(), "/opt/plyvex resources");
    ::setenv("PLYVEX_RESOURCES_DIR", "", 1);
    const std::string built_in = default_resources_dir();
    ::unsetenv("PLYVEX_RESOURCES_DIR");
    EXPECT_EQ(default_resources_dir(), built_in);
    EXPECT_TRUE(std::filesystem::path(built_in).is_absolute()) << built_in;
    // If the variable was unset at the start, the unsetenv above has already restored that state.
    if (before)
        ::setenv("PLYVEX_RESOURCES_DIR", saved.c_str(), 1);
}

} // namespace
} // namespace Plyvex
