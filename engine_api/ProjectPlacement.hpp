#pragma once
// A project's objects moved together onto the middle of the bed, for a host
// that slices a project made for another printer.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/model/Model.hpp"

namespace stratum {

// Moves every placement of every object by one step in x and y so that the box
// over all of them is centred on the centre of the box of the bed outline
// ("printable_area"). Heights stay. Nothing moves without objects or a bed.
void centre_model_on_bed(Plyvex::Model& model, const Plyvex::DynamicPrintConfig& config);

} // namespace stratum
