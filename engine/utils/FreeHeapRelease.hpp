#pragma once

// Giving the heap's free pages back to the system once a parallel stage is over. Each worker
// thread allocates from an arena of its own, and what a stage's scratch left free inside those
// arenas stays resident: a slice on eight threads held several megabytes more than on one.

namespace Plyvex {

// Returns the free memory of every heap arena to the system where the C library can (glibc);
// elsewhere nothing. Cheap next to a stage of the slice; live allocations are untouched.
void release_free_heap();

} // namespace Plyvex
