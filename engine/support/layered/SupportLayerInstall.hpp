#pragma once

// Turning the finished support layer records of one run into the object's
// support layers: records within 1e-4 mm of each other become one support
// layer, and interface ids count the dense stacks so that the toolpaths can
// alternate their patterns.

#include "engine/geometry/Point.hpp"
#include "engine/support/layered/SupportGenLayer.hpp"

#include <optional>

namespace Plyvex {

class PrintObject;

// The record lists of one run, each sorted by print_z.
struct SupportGenLayerLists {
    SupportGenLayerPtrs raft_layers;
    SupportGenLayerPtrs bottom_contacts;
    SupportGenLayerPtrs top_contacts;
    SupportGenLayerPtrs intermediate_layers;
    SupportGenLayerPtrs interface_layers;
    SupportGenLayerPtrs base_interface_layers;
};

// Appends the object's support layers and returns all records in support
// layer order. With `thin_bottom_contact_limit` (mm, the classic
// generator's smallest support layer height when support layers follow the
// object and the top gap is not zero), a bottom contact closer than the
// limit - 1e-4 mm to its neighbour in that order is dropped: it turns
// Undecided and is not installed. Single-threaded.
SupportGenLayerPtrs install_support_layers(PrintObject& object, const SupportGenLayerLists& lists,
                                           std::optional<double> thin_bottom_contact_limit);

// The first of the points nearest to p (Euclidean, in doubles); null for none.
const Point* find_nearest_point(const Points& points, const Point& p);

} // namespace Plyvex
