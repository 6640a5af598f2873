#pragma once

// An Expat parser hardened for files from anywhere: it refuses document type
// declarations (and so entity expansion), caps the element nesting depth and
// the number of elements, and reports why it stopped.

#include <expat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Plyvex {

// Receives the parser's events; a handler returning false stops the parse.
class ExpatHandler {
public:
    virtual ~ExpatHandler() = default;
    virtual bool on_start(const char* name, const char** attributes) = 0;
    virtual bool on_end(const char* name) = 0;
    virtual void on_text(const char* text, int length) = 0;
};

struct ExpatLimits {
    // Deepest element nesting accepted (the root element is depth 1).
    size_t max_depth = 128;
    // Most elements accepted in one document, and in all documents that
    // share `shared_elements`.
    uint64_t max_elements = uint64_t(1) << 27;
    // The elements of every document of one load (the split files of a
    // project are parsed at once on several threads); none: each document
    // counts alone.
    std::shared_ptr<std::atomic<uint64_t>> shared_elements{};
};

class ExpatParser {
public:
    ExpatParser(ExpatHandler& handler, const ExpatLimits& limits);
    ~ExpatParser();
    ExpatParser(const ExpatParser&) = delete;
    ExpatParser& operator=(const ExpatParser&) = delete;

    // Parses the next piece; false once the parse failed or was stopped.
    bool feed(const char* data, size_t size, bool last);
    // Parses Expat's own buffer of `size` bytes, obtained from buffer().
    void* buffer(size_t size);
    bool feed_buffer(size_t size, bool last);

    // A handler stopped the parse.
    bool handler_stopped() const { return m_handler_stopped; }
    // Why the parse stopped: the limit or the refused declaration, else
    // Expat's message for its error code (empty when it did not fail).
    std::string error_text() const;
    unsigned long line() const;

private:
    static void start_element(void* self, const char* name, const char** attributes);
    static void end_element(void* self, const char* name);
    static void character_data(void* self, const char* text, int length);
    static void start_doctype(void* self, const char*, const char*, const char*, int);
    void stop_with(std::string message);

    XML_Parser m_parser;
    ExpatHandler& m_handler;
    ExpatLimits m_limits;
    size_t m_depth = 0;
    uint64_t m_elements = 0;
    bool m_handler_stopped = false;
    std::string m_limit_message;
};

} // namespace Plyvex
