/*
 * Feeds XML text to Expat and passes its events on to a handler, keeping count of depth and
 * elements on the way. Expat calls the static callbacks with the parser object as user data, and
 * the limits are tested before the handler sees a start event. A refusal leaves a message or sets
 * the handler flag and then stops Expat for good, so the feeding calls return false.
 */
#include "engine/format/ExpatParser.hpp"

#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <climits>

namespace Plyvex {

ExpatParser::ExpatParser(ExpatHandler& handler, const ExpatLimits& limits)
    : m_parser(XML_ParserCreate(nullptr)), m_handler(handler), m_limits(limits) {
    if (!m_parser)
        throw FileIOError("Unable to create parser");
    // Expat keeps this address for its callbacks, so the object must stay in place while it
    // parses.
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, start_element, end_element);
    XML_SetCharacterDataHandler(m_parser, character_data);
    XML_SetStartDoctypeDeclHandler(m_parser, start_doctype);
}

ExpatParser::~ExpatParser() {
    XML_ParserFree(m_parser);
}

bool ExpatParser::feed(const char* data, size_t size, bool last) {
    // Expat takes an int length: hand over large pieces in parts.
    constexpr size_t piece = size_t(1) << 30;
    // Only the remainder carries `last`: 2.5 GiB go in as two pieces of 1 GiB marked as not final,
    // then 0.5 GiB with the caller's flag.
    while (size > piece) {
        if (XML_Parse(m_parser, data, int(piece), XML_FALSE) != XML_STATUS_OK)
            return false;
        data += piece;
        size -= piece;
    }
    return XML_Parse(m_parser, data, int(size), last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK &&
           !m_handler_stopped && m_limit_message.empty();
}

void* ExpatParser::buffer(size_t size) {
    return size > size_t(INT_MAX) ? nullptr : XML_GetBuffer(m_parser, int(size));
}

bool ExpatParser::feed_buffer(size_t size, bool last) {
    return XML_ParseBuffer(m_parser, int(size), last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK &&
           !m_handler_stopped && m_limit_message.empty();
}

std::string ExpatParser::error_text() const {
    // The recorded reason comes first, because after a stop Expat itself only reports that parsing
    // was aborted.
    if (!m_limit_message.empty())
        return m_limit_message;
    const XML_Error code = XML_GetErrorCode(m_parser);
    if (code == XML_ERROR_NONE)
        return {};
    const XML_LChar* text = XML_ErrorString(code);
    return text ? text : "unknown XML error";
}

unsigned long ExpatParser::line() const {
    return XML_GetCurrentLineNumber(m_parser);
}

void ExpatParser::stop_with(std::string message) {
    // Expat may still deliver some events after a stop, so the first reason is kept and later ones
    // are dropped.
    if (m_limit_message.empty())
        m_limit_message = std::move(message);
    XML_StopParser(m_parser, XML_FALSE);
}

void ExpatParser::start_element(void* self, const char* name, const char** attributes) {
    auto& parser = *static_cast<ExpatParser*>(self);
    if (++parser.m_depth > parser.m_limits.max_depth) {
        parser.stop_with("elements nest deeper than " + std::to_string(parser.m_limits.max_depth) +
                         " levels");
        return;
    }
    // The shared count takes the elements in batches, so that the parsers of
    // one load do not all contend for it on every element.
    const uint64_t batch = std::min<uint64_t>(4096, parser.m_limits.max_elements / 64 + 1);
    // A batch holds 1 to 4096 elements, never 0, which the modulo needs. With a limit of 1000 it
    // is 16: when the shared count stands at 992, the next full batch makes it 1008 and stops this
    // parser.
    const uint64_t counted = ++parser.m_elements;
    const bool over_shared =
        parser.m_limits.shared_elements && counted % batch == 0 &&
        parser.m_limits.shared_elements->fetch_add(batch) + batch > parser.m_limits.max_elements;
    if (counted > parser.m_limits.max_elements || over_shared) {
        parser.stop_with("more than " + std::to_string(parser.m_limits.max_elements) +
                         (over_shared ? " elements in the project's model files" : " elements"));
        return;
    }
    if (!parser.m_handler.on_start(name, attributes)) {
        parser.m_handler_stopped = true;
        XML_StopParser(parser.m_parser, XML_FALSE);
    }
}

void ExpatParser::end_element(void* self, const char* name) {
    auto& parser = *static_cast<ExpatParser*>(self);
    --parser.m_depth;
    if (!parser.m_handler.on_end(name)) {
        parser.m_handler_stopped = true;
        XML_StopParser(parser.m_parser, XML_FALSE);
    }
}

void ExpatParser::character_data(void* self, const char* text, int length) {
    static_cast<ExpatParser*>(self)->m_handler.on_text(text, length);
}

// Expat calls this before it reads the declaration's internal subset, so no entity gets declared.
void ExpatParser::start_doctype(void* self, const char*, const char*, const char*, int) {
    static_cast<ExpatParser*>(self)->stop_with("a document type declaration is not allowed");
}

} // namespace Plyvex
