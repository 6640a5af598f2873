#pragma once

// The classic layered support generator of one print object: contact layers
// under the overhangs and on the object's top surfaces, the layers between
// them, interfaces and the raft, installed as the object's support layers
// with their toolpaths.

#include "engine/support/layered/SupportGenParams.hpp"
#include "engine/support/layered/SupportLayerInstall.hpp"

namespace Plyvex {

class PrintObject;

class PrintObjectSupportMaterial {
public:
    // Throws what the parameters throw for settings that give no flow.
    explicit PrintObjectSupportMaterial(PrintObject& object);

    // Runs the whole pipeline. Returns quietly, installing nothing, when the
    // object has nothing to support (also with a tree support type, whose
    // generator makes its own contacts) or when the print is canceled before
    // installation; raising the cancellation is the caller's. Throws
    // SlicingError for settings that place no layers, and what the fillers
    // throw for a pattern not built.
    void build_support_layers();

    // The pipeline up to its toolpaths: the records (kept in `storage`, listed
    // in `lists`) installed as the object's support layers. False, with
    // nothing installed, where build_support_layers returns quietly.
    bool install_support_records(SupportGenLayerStorage& storage, SupportGenLayerLists& lists);

    const SupportGenParams& params() const { return m_params; }

private:
    PrintObject& m_object;
    SupportGenParams m_params;
};

// Installs the generator as the object step's layered support stage, once.
void install_layered_support();

} // namespace Plyvex
