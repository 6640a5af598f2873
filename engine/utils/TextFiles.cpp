/*
 * Gathers text helpers: UTF-8 filtering, whole-file reading and writing, printf-style formatting,
 * XML escaping, memory figures and process-wide folder settings. The two UTF-8 filters share one
 * validator and differ in whether a bad byte vanishes or becomes a replacement character. File
 * errors surface as exceptions, while the memory summary falls back to a fixed text. The folder
 * settings are function-local statics returned by reference, so a write through that reference
 * changes what later callers see, and nothing here locks it.
 */
#include "engine/utils/TextFiles.hpp"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace Plyvex {

namespace {

// Length of the valid UTF-8 sequence at s[i], 0 when it is invalid.
size_t utf8_sequence_length(std::string_view s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    size_t n;
    uint32_t cp;
    if (c < 0x80)
        return 1;
    // The lead byte's high bits give the sequence length n, and its remaining bits start the code
    // point; each continuation byte below adds six more.
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; the check also keeps the loop below
    // within bounds.
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by sequence length: the smallest code point that needs that many bytes. C0 80
    // decodes to 0, below 0x80, and is refused as overlong. Surrogates and values above 0x10FFFF
    // are refused as well.
    static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

std::string drop_invalid_utf8(const char* text) {
    std::string out;
    if (!text)
        return out;
    const std::string_view s(text);
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8_sequence_length(s, i);
        if (n == 0) {
            // Skips a single byte, not a supposed sequence, so that valid text right after a
            // broken lead byte is kept.
            ++i;
            continue;
        }
        out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace

std::string replace_invalid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8_sequence_length(text, i);
        if (n == 0) {
            // U+FFFD in UTF-8, one for each bad byte: E2 82 followed by 'A' gives two of them and
            // then the 'A'.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

namespace {

std::filesystem::path utf8_path(const std::string& path) {
    // The char8_t string makes the path constructor take the bytes as UTF-8.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// Reads "Name:   123 kB" lines of /proc/self/status; false when absent.
bool read_status_kb(const std::string& status, std::string_view name, uint64_t& bytes) {
    const size_t at = status.find(std::string(name) + ":");
    if (at == std::string::npos)
        return false;
    unsigned long long kb = 0;
    // %llu skips the blanks after the colon and stops at the unit.
    if (std::sscanf(status.c_str() + at + name.size() + 1, "%llu", &kb) != 1)
        return false;
    bytes = uint64_t(kb) * 1024;
    return true;
}

} // namespace

std::string system_codepage_to_utf8(const char* text) {
    return drop_invalid_utf8(text);
}

std::string utf8_to_system_codepage(const char* text) {
    return drop_invalid_utf8(text);
}

void read_text_file(const std::string& path, std::string& out) {
    std::ifstream in;
    // Set before opening, so that a file that cannot be opened throws as well.
    in.exceptions(std::ios::failbit | std::ios::badbit);
    in.open(utf8_path(path), std::ios::binary);
    out.resize(std::filesystem::file_size(utf8_path(path)));
    // A file that has shrunk since its size was taken ends the read early, which sets failbit and
    // throws.
    in.read(out.data(), std::streamsize(out.size()));
}

void write_text_file(const std::string& path, const std::string& content) {
    std::ofstream file;
    file.exceptions(std::ios::failbit | std::ios::badbit);
    file.open(utf8_path(path), std::ios::binary | std::ios::trunc);
    file.write(content.data(), std::streamsize(content.size()));
    // Closed here because the last buffered bytes are written now and a failure throws; the
    // destructor would swallow it.
    file.close();
}

std::string format_to_string(const char* format, ...) {
    std::string out(200, '\0');
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up `args`; a second pass needs its own copy, taken beforehand.
    va_copy(again, args);
    // The count includes the terminator, which lands on the string's own. The result n is the full
    // length needed, even when the text was cut.
    const int n = std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        throw std::length_error("format_to_string: formatting failed");
    }
    // 200 characters still fit the first buffer; from 201 on the text is formatted again at its
    // exact size.
    if (size_t(n) > out.size()) {
        out.resize(size_t(n));
        std::vsnprintf(out.data(), out.size() + 1, format, again);
    }
    va_end(again);
    out.resize(size_t(n));
    return out;
}

std::string escape_xml_text(std::string text, bool keep_angle_brackets) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '"':
            entity = "&quot;";
            break;
        case '\'':
            entity = "&apos;";
            break;
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = keep_angle_brackets ? nullptr : "&lt;";
            break;
        case '>':
            entity = keep_angle_brackets ? nullptr : "&gt;";
            break;
        default:
            break;
        }
        if (!entity)
            continue;
        const std::string_view e(entity);
        text.replace(i, 1, e);
        // Steps over the inserted entity so that its own '&' is not escaped again: in "a&b" i
        // moves from 1 to 5, and the loop goes on at 'b'.
        i += e.size() - 1;
    }
    return text;
}

std::string unescape_xml_text(std::string text) {
    std::string out;
    out.reserve(text.size());
    const std::string_view s(text);
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '&') {
            // One pass from left to right, and decoded characters are not looked at again:
            // "&amp;lt;" becomes "&lt;", not "<". An '&' that starts none of these five entities
            // is copied as it stands.
            if (s.substr(i, 4) == "&lt;") {
                out += '<';
                i += 4;
                continue;
            }
            if (s.substr(i, 4) == "&gt;") {
                out += '>';
                i += 4;
                continue;
            }
            if (s.substr(i, 5) == "&amp;") {
                out += '&';
                i += 5;
                continue;
            }
            if (s.substr(i, 6) == "&quot;") {
                out += '"';
                i += 6;
                continue;
            }
            if (s.substr(i, 6) == "&apos;") {
                out += '\'';
                i += 6;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

std::string format_memory_size_mb(uint64_t bytes) {
    // Rounds to the nearest decimal megabyte: 1234567890 bytes give 1235, printed as "1,235MB".
    const std::string digits = std::to_string((bytes + 500000) / 1000000);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits left are a multiple of three, but not in front of the
        // first digit.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out + "MB";
}

std::string process_memory_summary(bool enabled) {
    if (!enabled)
        return {};
    // Resident set as the working set, data segment as the private bytes and
    // the virtual size (with its peak) standing in for the page-file usage.
    std::string status;
    uint64_t resident = 0, data = 0, size = 0, peak = 0;
    try {
        // Where this file does not exist the stream simply yields nothing; the status stays empty
        // and the lookups below fail.
        std::ifstream in("/proc/self/status");
        status.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        status.clear();
    }
    // All four figures are required; one missing line gives the N/A text.
    if (!read_status_kb(status, "VmRSS", resident) || !read_status_kb(status, "VmData", data) ||
        !read_status_kb(status, "VmSize", size) || !read_status_kb(status, "VmPeak", peak))
        return " Used memory: N/A";
    return " WorkingSet: " + format_memory_size_mb(resident) +
           "; PrivateBytes: " + format_memory_size_mb(data) +
           "; Pagefile(peak): " + format_memory_size_mb(size) + "(" + format_memory_size_mb(peak) +
           ")";
}

std::string default_resources_dir() {
    // A variable set to an empty text counts as unset, and the folder compiled in is used.
    if (const char* dir = std::getenv("PLYVEX_RESOURCES_DIR"); dir != nullptr && *dir != '\0')
        return dir;
    return PLYVEX_RESOURCE_DIR;
}

std::string& resources_dir() {
    // The environment is read at the first call only; later changes to it have no effect.
    static std::string dir = default_resources_dir();
    return dir;
}

std::string& temporary_files_dir() {
    // Empty until a caller assigns a folder through the returned reference.
    static std::string dir;
    return dir;
}

uint32_t current_process_id() {
    return uint32_t(getpid());
}

std::string application_name_and_version() {
    return "Revidezi_Rezid 1.9.1";
}

} // namespace Plyvex
