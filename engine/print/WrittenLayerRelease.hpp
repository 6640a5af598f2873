#pragma once
// Giving back the memory of a layer whose G-code is written, for a host that exports a print
// once and drops it: a slice's largest holders are the areas and extrusions of its layers,
// kept until the print goes although the export reads each layer only near its own height.

namespace Plyvex {

class Layer;

// Empties the layer's islands, overhang and curled-line data and every region layer's slices,
// infill areas, walls and fills (a support layer's areas and fills too) and frees their
// storage. Heights, id, links and region layers stay. Nothing may read the emptied data
// afterwards: another export of the print would write nothing for this layer. Not thread-safe
// against readers of the same layer.
void release_written_layer(Layer& layer);

// Frees the untyped copy of every region layer's slices that remaking the walls starts from,
// for a print exported once (never remade). The export reads the copy of an object's first
// layer only (for the order of its first-layer filaments): keep that one.
void release_wall_restart_slices(Layer& layer);

// Frees the infill areas the layer's fills were made from (plain and without the wall overlap),
// for a print processed once, as soon as the layer is filled: no later step reads them.
void release_fill_inputs(Layer& layer);

// Frees the top and bottom skins of every region layer's typed slices but the first top surface,
// for a print processed once, once the layer is filled, when the layer irons nothing and its
// object makes no support layers: the support check then asks only whether a layer has a top
// surface, the export reads the internal slices (a region whose slices hold neither keeps its
// first, the export asks whether it has any).
void release_skin_slices(Layer& layer);

// Frees what only the object's own steps read, for a print exported once (never remade): the
// areas its walls and fills were made from (of the infill areas, all but the top surfaces; of
// the typed slices, all but the internal ones, or the first where none is internal), the thin
// fills the fills hold copies of, and the overhang marks support was planned from. No export
// step reads them.
void release_step_only_data(Layer& layer);

} // namespace Plyvex
