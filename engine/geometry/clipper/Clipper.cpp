/*
 * Instantiates the engine for PointTraits here, matching the extern template declarations in
 * Clipper.hpp.
 */
#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/geometry/clipper/ClipperSweepImpl.hpp"

namespace Plyvex::ClipperEngine {
template class ClipperBase<ClipperLib::PointTraits>;
template class Clipper<ClipperLib::PointTraits>;
} // namespace Plyvex::ClipperEngine
