// The host's background job and its progress reporter.
#include "orbibase/Job.h"

namespace orbibase {

void Progressor::progress(float fraction) {
    if (m_tracer != nullptr)
        m_tracer->onProgress(fraction);
}

bool Progressor::interrupt() {
    return m_interrupt;
}

void Progressor::failed(const QString& message) {
    if (m_tracer != nullptr)
        m_tracer->onFailed(message);
}

Job::Job(QObject* parent) : QObject(parent) {}

Job::~Job() = default;

} // namespace orbibase
