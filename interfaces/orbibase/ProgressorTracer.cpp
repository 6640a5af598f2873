// A job's progressor seen as a mesh operation's callback object.
#include "orbibase/ProgressorTracer.h"

namespace orbibase {

// The progressor is neither owned nor copied, so it has to outlive this object. Null is allowed.
ProgressorTracer::ProgressorTracer(Progressor* progressor, QObject* parent)
    : QObject(parent), m_progressor(progressor) {}

void ProgressorTracer::progress(float fraction) {
    if (m_progressor != nullptr)
        m_progressor->progress(fraction);
}

bool ProgressorTracer::interrupt() {
    // Without a progressor the answer is false, so the operation is never told to stop.
    return m_progressor != nullptr && m_progressor->interrupt();
}

void ProgressorTracer::message(const char*) {}

void ProgressorTracer::failed(const char* text) {
    if (m_progressor != nullptr)
        m_progressor->failed(QString::fromUtf8(text));
}

} // namespace orbibase
