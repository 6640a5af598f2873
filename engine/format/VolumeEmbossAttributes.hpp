#pragma once

// The attributes of the "plyvexpe:text" and "plyvexpe:shape" elements of
// model_settings.config read into a volume's text configuration and emboss
// shape. Each reader takes Expat's flat name/value array with its pointer
// count (0 or an odd count: no attributes; -1: null-terminated) and never
// fails: a missing or unreadable attribute takes its default.

#include "engine/model/ModelRecords.hpp"

#include <cstdint>

namespace Plyvex {

// The text, font and style of a text volume.
VolumeTextConfiguration read_text_configuration(const char** attributes, int count);
// The shape settings of a text volume: no SVG file, scale 0.000001, depth as
// given (0 when absent).
VolumeEmbossShape read_text_emboss_shape(const char** attributes, int count);
// An SVG shape volume: its source file, scale, depth (10 when below 0.0001)
// and whether its outline was healed.
VolumeEmbossShape read_svg_emboss_shape(const char** attributes, int count);

// The "horizontal" / "vertical" alignment: one digit as its number, "left",
// "center", "right" / "top", "middle", "bottom" as 0, 1, 2; absent, empty or
// any other text 1.
int32_t read_horizontal_alignment(const char** attributes, int count);
int32_t read_vertical_alignment(const char** attributes, int count);

} // namespace Plyvex
