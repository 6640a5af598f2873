#pragma once

// The organic tree support of one print object: tips under its overhangs,
// influence areas grown and merged down to the plate or the model, a centre
// for every branch on every layer, the branches drawn as areas and handed to
// the layered support's interface, raft, installation and toolpath steps.

#include "engine/support/layered/SupportGenLayer.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/TreeCollisionCache.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

class Print;
class PrintObject;

// The parameters shared by a group of objects and the objects (positions
// in the print's object list) they are shared by.
struct TreeMeshGroup {
    OrganicTreeParameters params;
    std::vector<size_t> objects;
};

// Whether this print run prints the tree support's interfaces without a top
// gap: some object with tree support has a top z distance under 1e-4 mm.
// Decided from the print alone, so one slice never changes the next.
bool soluble_interface_mode(const Print& print);

// One group per object, in order.
std::vector<TreeMeshGroup> group_meshes_by_settings(const Print& print,
                                                    const std::vector<size_t>& objects);

// The number of support layers that need branches (the highest overhang
// layer less the top gap), precalculating the cache up to it.
uint32_t precalculate_volumes(const Print& print, const std::vector<Polygons>& overhangs,
                              const OrganicTreeParameters& params,
                              const std::vector<size_t>& objects, TreeCollisionCache& cache,
                              const TreeCancel& cancel);

// Removes the empty entries of each list, keeping the order of the others.
void drop_null_layers(SupportGenLayerPtrs& bottom_contacts, SupportGenLayerPtrs& top_contacts,
                      SupportGenLayerPtrs& interface_layers,
                      SupportGenLayerPtrs& base_interface_layers,
                      SupportGenLayerPtrs& intermediate_layers);

// The organic tree support of `object`, installed as its support layers
// with toolpaths. Throws what `cancel` throws (nothing is installed for a
// canceled object) and SlicingError for settings it cannot work with.
void organic_tree_support_generate(PrintObject& object, const TreeCancel& cancel);

// Installs organic_tree_support_generate as the object step's organic tree
// support stage, once.
void install_organic_tree_support();

} // namespace Plyvex
