#pragma once

// Runs a benchmark step with standard output sent to /dev/null, so the engine's log lines
// do not mix with the benchmark's report.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace Plyvex::BenchSupport {

template <class Body>
void quietly(Body&& body) {
    const int null_fd = ::open("/dev/null", O_WRONLY);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    body();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(null_fd);
}

} // namespace Plyvex::BenchSupport
