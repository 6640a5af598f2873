#include "engine/gcode/DeferredMoveLines.hpp"

#include "engine/gcode/MoveLineBuilder.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace Plyvex {

namespace {

// No text the generator writes itself holds this byte.
constexpr char deferred_marker = '\x01';

enum DeferredKind : char {
    // A marker byte that was part of the text.
    deferred_literal = 'L',
    deferred_xy = 'P',
    deferred_xye = 'E',
    // "G1 F" and the number; the line goes on after the record.
    deferred_feedrate = 'F',
    // A tag line: the tag's byte and a float.
    deferred_tag = 'T',
    // A command's line of words: the command's two letters, the count, then per word its
    // letter, its decimals and a double; the line goes on after the record.
    deferred_words = 'W',
};

constexpr size_t deferred_word_size = 2 + sizeof(double);

void append_record(std::string& out, DeferredKind kind, const double* values, size_t count) {
    char record[2 + 3 * sizeof(double)];
    record[0] = deferred_marker;
    record[1] = kind;
    std::memcpy(record + 2, values, count * sizeof(double));
    out.append(record, 2 + count * sizeof(double));
}

} // namespace

void append_deferred_move(std::string& out, double x, double y) {
    const double values[] = {x, y};
    append_record(out, deferred_xy, values, 2);
}

void append_deferred_move(std::string& out, double x, double y, double e) {
    const double values[] = {x, y, e};
    append_record(out, deferred_xye, values, 3);
}

void append_deferred_line(std::string& out, std::string_view command,
                          std::span<const DeferredWord> words) {
    char record[5 + deferred_words_max * deferred_word_size];
    record[0] = deferred_marker;
    record[1] = deferred_words;
    record[2] = command[0];
    record[3] = command[1];
    record[4] = char(words.size());
    char* at = record + 5;
    for (const DeferredWord& word : words) {
        at[0] = word.letter;
        at[1] = char(word.decimals);
        std::memcpy(at + 2, &word.value, sizeof(double));
        at += deferred_word_size;
    }
    out.append(record, size_t(at - record));
}

void append_deferred_feedrate(std::string& out, double f) {
    append_record(out, deferred_feedrate, &f, 1);
}

void append_tag_line(std::string& out, ReservedTag tag, float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), double(value),
                                      std::chars_format::general, 6);
    out += ';';
    out += GCodeProcessor::tag_text(tag);
    out.append(buffer, result.ptr);
    out += '\n';
}

void append_deferred_tag_line(std::string& out, ReservedTag tag, float value) {
    char record[3 + sizeof(float)];
    record[0] = deferred_marker;
    record[1] = deferred_tag;
    record[2] = char(tag);
    std::memcpy(record + 3, &value, sizeof(float));
    out.append(record, sizeof(record));
}

void escape_deferred_markers(std::string& text) {
    for (size_t at = text.find(deferred_marker); at != std::string::npos;
         at = text.find(deferred_marker, at + 2))
        text.insert(at + 1, 1, deferred_literal);
}

std::string render_deferred_moves(std::string&& text) {
    const char* const end = text.data() + text.size();
    const char* next =
        static_cast<const char*>(std::memchr(text.data(), deferred_marker, text.size()));
    if (!next)
        return std::move(text);
    std::string out;
    // A record of 18 or 26 bytes gives a line of about the same length.
    out.reserve(text.size() + text.size() / 8);
    const char* from = text.data();
    while (next) {
        out.append(from, next);
        const char kind = next[1];
        if (kind == deferred_literal) {
            out += deferred_marker;
            from = next + 2;
        } else if (kind == deferred_tag) {
            float value = 0;
            std::memcpy(&value, next + 3, sizeof(float));
            append_tag_line(out, ReservedTag(uint8_t(next[2])), value);
            from = next + 3 + sizeof(float);
        } else if (kind == deferred_words) {
            MoveLineBuilder line(std::string_view(next + 2, 2));
            const size_t count = size_t(uint8_t(next[4]));
            const char* word = next + 5;
            for (size_t i = 0; i < count; ++i, word += deferred_word_size) {
                double value = 0;
                std::memcpy(&value, word + 2, sizeof(double));
                line.append_word(word[0], value, int(word[1]));
            }
            // The line's end follows the record in the text.
            line.finish_line(out);
            out.pop_back();
            from = word;
        } else if (kind == deferred_feedrate) {
            double f = 0;
            std::memcpy(&f, next + 2, sizeof(double));
            MoveLineBuilder line("G1");
            line.append_f(f);
            // The line's end follows the record in the text.
            line.finish_line(out);
            out.pop_back();
            from = next + 2 + sizeof(double);
        } else {
            const size_t count = kind == deferred_xye ? 3 : 2;
            double values[3];
            std::memcpy(values, next + 2, count * sizeof(double));
            MoveLineBuilder line("G1");
            line.append_xy(values[0], values[1]);
            if (count == 3)
                line.append_e(values[2]);
            line.finish_line(out);
            from = next + 2 + count * sizeof(double);
        }
        next = static_cast<const char*>(std::memchr(from, deferred_marker, size_t(end - from)));
    }
    out.append(from, end);
    return out;
}

} // namespace Plyvex
