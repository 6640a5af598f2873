#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text, file and process helpers shared by the engine.
namespace Plyvex {

// The system code page is UTF-8 here: both conversions copy the text and drop
// invalid UTF-8 sequences.
std::string system_codepage_to_utf8(const char* text);
std::string utf8_to_system_codepage(const char* text);
// A copy in which every byte that starts no valid UTF-8 sequence is replaced
// by U+FFFD, so that the text can go into a UTF-8 file.
std::string replace_invalid_utf8(std::string_view text);

// Whole files in binary mode, names in UTF-8. Failures throw
// std::ios_base::failure (or std::filesystem::filesystem_error for the size).
void read_text_file(const std::string& path, std::string& out);
void write_text_file(const std::string& path, const std::string& content);

// printf-style formatting into a string of any length.
std::string format_to_string(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Escapes the five XML special characters in one pass; with the flag set,
// '<' and '>' stay as they are.
std::string escape_xml_text(std::string text, bool keep_angle_brackets);
// Undoes the five entities escape_xml_text writes ("&lt;", "&gt;", "&amp;",
// "&quot;", "&apos;") in one pass, so every escaped text comes back; other
// entities stay.
std::string unescape_xml_text(std::string text);

// Decimal megabytes rounded half up, thousands separated: "1,235MB".
std::string format_memory_size_mb(uint64_t bytes);
// " WorkingSet: ...; PrivateBytes: ...; Pagefile(peak): ...(...)", empty when
// not enabled, " Used memory: N/A" when the figures cannot be read.
std::string process_memory_summary(bool enabled);

// The folder of the engine's resource files (info/filament_info.json, ...):
// the environment's PLYVEX_RESOURCES_DIR when set and not empty, else the
// folder compiled in. Never the working directory.
std::string default_resources_dir();

// Process-wide directories. The resources start at default_resources_dir()
// (read on the first call); the temporary files' folder stays empty until the
// host assigns it. A host may assign either.
std::string& resources_dir();
std::string& temporary_files_dir();

uint32_t current_process_id();
std::string application_name_and_version();

} // namespace Plyvex
