#include "engine/gcode/DeferredMoveLines.hpp"

#include "engine/gcode/MoveLineBuilder.hpp"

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
};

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
