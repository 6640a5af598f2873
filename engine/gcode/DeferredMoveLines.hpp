#pragma once

// Move lines kept as compact records while a layer is generated and turned into text
// afterwards, on any thread: formatting the numbers of every extrusion move was a third of
// the serial generation, and those of the feed rate and tag lines a tenth of the rest. A record
// is a marker byte, a kind byte and the raw values; a marker byte that was in the text already
// (from a custom template) is kept as a record of its own, so every text reads back exactly.

#include "engine/gcode/GCodeProcessor.hpp"

#include <span>
#include <string>
#include <string_view>

namespace Plyvex {

// A plain "G1 X Y\n" line (no E word) with X and Y in mm, written as a record onto `out`.
void append_deferred_move(std::string& out, double x, double y);
// The same with an E word: "G1 X Y E\n".
void append_deferred_move(std::string& out, double x, double y, double e);
// "G1 F" and `f` (mm/min) as MoveLineBuilder writes them, without the line end, which the
// caller appends after the record with the rest of the line. `f` must fit the word.
void append_deferred_feedrate(std::string& out, double f);
// One word of a move line: " " + `letter` + `value` as MoveLineBuilder::append_word writes it
// at `decimals`.
struct DeferredWord {
    char letter = 0;
    int decimals = 0;
    double value = 0;
};
// The most words a deferred line takes.
inline constexpr size_t deferred_words_max = 4;
// `command` (two letters, "G1") and `words` (at most deferred_words_max, each taken by
// MoveLineBuilder::word_fits) as a record, without the line end, which the caller appends
// after the record.
void append_deferred_line(std::string& out, std::string_view command,
                          std::span<const DeferredWord> words);
// ";" + the tag's text + `value` as "%g" writes it + "\n".
void append_tag_line(std::string& out, ReservedTag tag, float value);
// The same as a record.
void append_deferred_tag_line(std::string& out, ReservedTag tag, float value);
// Marks each marker byte already in `text` as text, so that rendering gives it back.
void escape_deferred_markers(std::string& text);
// The text with every record written as its line, as MoveLineBuilder writes it; a text
// without records comes back unchanged.
std::string render_deferred_moves(std::string&& text);

} // namespace Plyvex
