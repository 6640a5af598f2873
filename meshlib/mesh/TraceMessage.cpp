/*
 * Formats a printf-style message into a 1024-byte buffer, cutting longer text short, and hands it
 * to a non-null tracer.
 */
#include "msbase/TraceMessage.h"

#include "wqglobal/Tracer.h"

#include <cstdarg>
#include <cstdio>

namespace msbase {

void traceMessage(wqglobal::Tracer* tracer, const char* format, ...) {
    if (!tracer)
        return;
    char buffer[1024] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    tracer->message(buffer);
}

} // namespace msbase
