#pragma once
// Stand-in for the host's background job: a worker step run off the
// user-interface thread, then a success or a failure step on it.

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

namespace orbibase {

// What a job's worker step reports progress and failures to and polls for
// cancellation. The stand-in keeps what it was told for the host to show.
class Progressor {
public:
    virtual ~Progressor() = default;
    virtual void progress(float fraction);
    virtual bool interrupt();
    virtual void failed(const QString& message);
    void requestInterrupt() { m_interrupt = true; }

    float lastProgress() const;
    QStringList failures() const;

private:
    mutable QMutex m_mutex;
    float m_progress = 0.0f;
    QStringList m_failures;
    std::atomic<bool> m_interrupt{false};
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
