#pragma once

// Checks that painted-facet data can be read without leaving its facet's bits:
// one complete split tree with valid split sides and special sides.

namespace Plyvex {

// `next` returns the next nibble of the tree (0 to 15), or -1 past its end.
// Returns why the nibbles do not start with one complete tree, or nullptr.
template <class NextNibble>
const char* paint_tree_fault(NextNibble&& next) {
    unsigned long open = 1; // nodes still to read
    while (open > 0) {
        const int node = next();
        if (node < 0)
            return "the tree ends before it is complete";
        const unsigned sides = unsigned(node) & 3u;
        const unsigned upper = unsigned(node) >> 2;
        if (sides == 0) {
            if (upper == 3 && next() < 0)
                return "the tree ends inside a state escape";
            --open;
            continue;
        }
        if (upper == 3)
            return "a split names special side 3";
        if (sides == 3 && upper != 0)
            return "a split in four names a special side other than 0";
        open += sides;
    }
    return nullptr;
}

} // namespace Plyvex
