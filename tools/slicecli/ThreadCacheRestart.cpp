#include "tools/slicecli/ThreadCacheRestart.hpp"

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace slicecli {

namespace {

constexpr const char* tunables_variable = "GLIBC_TUNABLES";
constexpr const char* cache_block_key = "glibc.malloc.tcache_max=";
constexpr const char* small_cache_blocks = "glibc.malloc.tcache_max=256";

// Under valgrind /proc/self/exe is the tool's own binary, which refuses to run without its
// launcher; its preloaded core marks such a run.
bool run_by_valgrind() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::string(preload).find("vgpreload") != std::string::npos;
}

} // namespace

void restart_with_small_thread_caches(char** argv) {
#if defined(__GLIBC__) && defined(__linux__)
    const char* tunables = std::getenv(tunables_variable);
    const std::string before = tunables ? tunables : "";
    if (before.find(cache_block_key) != std::string::npos || run_by_valgrind())
        return;
    const std::string after =
        before.empty() ? small_cache_blocks : before + ":" + small_cache_blocks;
    if (::setenv(tunables_variable, after.c_str(), 1) != 0)
        return;
    ::execv("/proc/self/exe", argv);
    // Not restarted: the environment goes back to what it was.
    if (tunables)
        ::setenv(tunables_variable, before.c_str(), 1);
    else
        ::unsetenv(tunables_variable);
#else
    (void)argv;
#endif
}

} // namespace slicecli
