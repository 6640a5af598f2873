#pragma once
// Small G-code services outside a full slice: a test pattern of lines whose
// width grows line by line, and the time statistics of a finished file.

#include <string>
#include <utility>
#include <vector>

namespace stratum {

// A Z move to 0.2 mm, then `count` lines of 100 mm at y = 40, 50, ... whose widths
// start at `startWidth` (mm) and grow by `step` (mm). A width whose flow has no
// positive spacing throws the flow error.
std::string writeVarialLines(double startWidth, int count, double step);

// Analyses the G-code file and appends three lists: (type or role code, seconds)
// for the move types and extrusion roles with time, (layer index - 1, seconds)
// per layer, and (0, total seconds). A file that cannot be analysed appends
// nothing: also a path that is not a regular file (a FIFO, a device) or a file
// of more than 2 GiB, which are refused before anything is read. Runs while no
// slice exports G-code (see VxSlice.h).
void process_file(const std::string& path, std::vector<std::vector<std::pair<int, float>>>& out);

// The name the G-code gives the extrusion role of a code of `process_file`'s
// first list ("Outer wall", "Sparse infill"...); empty for a move type's code.
std::string extrusionRoleName(int code);

} // namespace stratum
