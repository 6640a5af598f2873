#pragma once

// Preview images as the text blocks of the G-code file: base64 comment blocks for the
// image formats, and the screens' own text for BTT TFT and ColPic.

#include "engine/config/options/Enumerations.hpp"
#include "engine/gcode/ThumbnailsParams.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Plyvex {

class GCodeOutputStream;
class PrintBase;

// Larger images are skipped: their blocks would dwarf the G-code.
inline constexpr uint32_t max_thumbnail_side = 4096;
// Base64 characters per comment line.
inline constexpr size_t thumbnail_line_length = 78;

// Standard base64 with "=" padding; `destination` holds ((count + 2) / 3) * 4 characters.
// Returns the number written; no line breaks, no terminating zero.
size_t base64_encode(char* destination, const uint8_t* source, size_t count);

// The comment lines of a base64 text: "; " and at most 78 characters each.
std::string thumbnail_comment_lines(std::string_view base64);

// Asks `callback` for images of `sizes` and writes every filled one in `format`.
// `extra_number` goes into the VX_PNG header. Checks `print` for cancellation after each
// written image. Writes nothing without a callback.
void write_thumbnail_blocks(const ThumbnailsCallback& callback, int32_t plate_id,
                            const std::vector<std::pair<double, double>>& sizes,
                            GCodeThumbnailsFormat format, GCodeOutputStream& stream,
                            const PrintBase& print, int extra_number);

} // namespace Plyvex
