#pragma once

// Temporary stand-in for the cooling buffer until it lands: the layer text passes unchanged
// except that the generator's cooling markers, which only the buffer reads, are taken out.

#include <string>
#include <string_view>

namespace Plyvex {

// Drops the lines that are a marker of their own (";_EXTRUDE_END", the fan region markers,
// the fan resume and layer-change fan markers, the role lines of the pressure equaliser)
// and cuts the in-line markers (";_EXTRUDE_SET_SPEED", ";_EXTERNAL_PERIMETER", ";_WIPE")
// out of move lines. Reserved tags that begin with ";_" are kept.
std::string strip_cooling_markers(std::string_view text);

} // namespace Plyvex
