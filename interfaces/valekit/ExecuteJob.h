#pragma once
// Stand-in for the host's mesh-kernel job runner: a job's worker step runs on
// a pool thread, then its success or failure step on the job's own
// (user-interface) thread.

#include "orbibase/Job.h"

#include <QSharedPointer>

namespace valekit {

// The job fails when its worker step throws.
void executeJob(const QSharedPointer<orbibase::Job>& job);

} // namespace valekit
