#pragma once

// The raft contact of the organic tree support: the first object layer's
// islands placed as the top contact the raft is built under, and the tips
// that the raft already carries dropped.

#include "engine/support/layered/SupportGenLayer.hpp"
#include "engine/support/organic/BranchElement.hpp"

#include <cstdint>

namespace Plyvex {

class PrintObject;
class RoofPlacer;

// Puts the islands of the object's first layer (grown by raft_expansion) as
// the top contact of the highest raft layer not above the raft contact, and
// returns that layer's index; -1 without a raft or without layers. Runs
// before any parallel work: takes no lock.
int64_t add_raft_contact(const PrintObject& object, const OrganicTreeParameters& params,
                         RoofPlacer& placer);

// Empties the top contacts and element layers below the first layer trees
// stand on, and, with a raft expansion, drops the tips of that layer lying
// inside the expanded raft. Nothing happens for a raft contact of -1.
void trim_below_raft_contact(const PrintObject& object, int64_t raft_contact,
                             SupportGenLayerPtrs& top_contacts, BranchLayers& layers);

} // namespace Plyvex
