#pragma once

// Stitches the open line pieces of one wall into longer lines and closed
// loops: each chain grows at its end by the nearest piece whose end lies
// within the stitch distance, never walking an even piece backward and never
// mixing odd (centre) and even pieces.

#include "engine/walls/arachne/ExtrusionLine.hpp"

#include <cstdint>

namespace Plyvex::Arachne {

class PolylineJoiner {
public:
    // Appends the joined lines and the loops (not yet marked closed) to the
    // outputs. max_stitch: the farthest an end is joined; snap: ends nearer
    // than this merge into one junction. Lines without junctions are
    // skipped. Units.
    static void join(const VariableWidthLines& lines, VariableWidthLines& out_lines,
                     VariableWidthLines& out_loops, int32_t max_stitch, int32_t snap);
};

} // namespace Plyvex::Arachne
