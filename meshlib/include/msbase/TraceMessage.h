#pragma once

namespace wqglobal {
class Tracer;
}

namespace msbase {

// printf-style text to the tracer's message operation, formatted into a
// 1024-byte buffer (longer texts are cut); a null tracer drops it.
void traceMessage(wqglobal::Tracer* tracer, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

} // namespace msbase
