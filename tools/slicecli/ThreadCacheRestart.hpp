#pragma once
// A slice on several threads with glibc's per-thread caches of freed blocks kept small: every
// worker's cache keeps up to seven freed blocks of each size up to 1 KB, some 200 KB a thread
// once a slice has run a while, resident beside the slice's peak. The cache's limits are read
// from the environment when a process starts, so slicecli starts itself once more with blocks
// of up to 256 bytes cached (smaller blocks are the ones the cache serves most).

namespace slicecli {

// Runs this program again, with the same arguments, under the smaller cache, unless the
// environment already sets the cache's block size (the user's choice, or this restart done).
// Returns only where nothing was restarted: not glibc on Linux, a run under valgrind, or the
// program could not be run again (the slice then runs as it is). Call it before any thread or
// output exists.
void restart_with_small_thread_caches(char** argv);

} // namespace slicecli
