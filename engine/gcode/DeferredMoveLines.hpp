#pragma once

// Move lines kept as compact records while a layer is generated and turned into text
// afterwards, on any thread: formatting the numbers of every extrusion move was a third of
// the serial generation. A record is a marker byte, a kind byte and the raw values; a marker
// byte that was in the text already (from a custom template) is kept as a record of its own,
// so every text reads back exactly.

#include <string>

namespace Plyvex {

// A plain "G1 X Y\n" line (no E word) with X and Y in mm, written as a record onto `out`.
void append_deferred_move(std::string& out, double x, double y);
// The same with an E word: "G1 X Y E\n".
void append_deferred_move(std::string& out, double x, double y, double e);
// Marks each marker byte already in `text` as text, so that rendering gives it back.
void escape_deferred_markers(std::string& text);
// The text with every record written as its line, as MoveLineBuilder writes it; a text
// without records comes back unchanged.
std::string render_deferred_moves(std::string&& text);

} // namespace Plyvex
