#pragma once
// Stand-in for the host's background job: a worker step run off the
// user-interface thread, then a success or a failure step on it.

#include <QObject>
#include <QString>

namespace orbibase {

// Receives the progress a job reports.
class ProgressorTracer {
public:
    virtual ~ProgressorTracer() = default;
    virtual void onProgress(float fraction) = 0;
    virtual void onFailed(const QString& message) = 0;
};

// What a job's worker step reports progress to and polls for cancellation.
class Progressor {
public:
    explicit Progressor(ProgressorTracer* tracer = nullptr) : m_tracer(tracer) {}
    virtual ~Progressor() = default;
    virtual void progress(float fraction);
    virtual bool interrupt();
    virtual void failed(const QString& message);
    void requestInterrupt() { m_interrupt = true; }

private:
    ProgressorTracer* m_tracer;
    bool m_interrupt = false;
};

class Job : public QObject {
    Q_OBJECT
public:
    explicit Job(QObject* parent = nullptr);
    ~Job() override;

    virtual QString name() = 0;
    virtual QString description() = 0;
    // Runs on a worker thread; a thrown exception makes the job fail.
    virtual void work(Progressor* progressor) = 0;
    // Run on the user-interface thread after the worker step.
    virtual void failed() = 0;
    virtual void successed(Progressor* progressor) = 0;
};

} // namespace orbibase
