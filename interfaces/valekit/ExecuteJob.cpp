// Jobs on the global thread pool.
#include "valekit/ExecuteJob.h"

#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>

#include <memory>

namespace valekit {

void executeJob(const QSharedPointer<orbibase::Job>& job) {
    if (!job)
        return;
    // The captured pointer shares ownership, so the job outlives the caller's own reference while
    // it waits for a pool thread.
    QThreadPool::globalInstance()->start(QRunnable::create([job] {
        auto progressor = std::make_shared<orbibase::Progressor>();
        bool done = false;
        try {
            job->work(progressor.get());
            done = true;
        } catch (...) {
            done = false;
        }
        // Queued, so the closing step runs once the job's thread processes its events; the
        // captured copies keep job and progressor alive until then.
        QMetaObject::invokeMethod(
            job.data(),
            [job, progressor, done] {
                if (done)
                    job->successed(progressor.get());
                else
                    job->failed();
            },
            Qt::QueuedConnection);
    }));
}

} // namespace valekit
