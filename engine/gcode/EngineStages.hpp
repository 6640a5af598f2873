#pragma once

// The stages of a slice that lower areas reach through seams (the wall
// generator for the print's steps, the G-code export for its export entry,
// the path-conflict check for its processing, the layered support generator
// for the support step).
// Whoever drives a whole slice installs them once.

namespace Plyvex {

// Installs every such stage this library builds; safe to call more than once
// and from several threads.
void install_engine_stages();

} // namespace Plyvex
