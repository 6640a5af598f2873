// The host's background job and its progress reporter.
#include "orbibase/Job.h"

namespace orbibase {

// Takes the mutex so that a reader in lastProgress() on another thread never races this write.
void Progressor::progress(float fraction) {
    QMutexLocker lock(&m_mutex);
    m_progress = fraction;
}

bool Progressor::interrupt() {
    // Needs no lock because the flag is atomic, so a worker can poll it often.
    return m_interrupt;
}

void Progressor::failed(const QString& message) {
    QMutexLocker lock(&m_mutex);
    m_failures.append(message);
}

float Progressor::lastProgress() const {
    QMutexLocker lock(&m_mutex);
    return m_progress;
}

QStringList Progressor::failures() const {
    QMutexLocker lock(&m_mutex);
    return m_failures;
}

Job::Job(QObject* parent) : QObject(parent) {}

Job::~Job() = default;

} // namespace orbibase
