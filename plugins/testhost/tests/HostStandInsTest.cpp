// The smaller host stand-ins: jobs on the thread pool, effects and the
// rotation handle.
#include "lumenbox/Rotate3DHelperEntity.h"
#include "orbiscene/XEffect.h"
#include "testhost/PluginHost.h"
#include "valekit/ExecuteJob.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <stdexcept>

namespace {

// The pool thread fills workerThread while the test's own thread waits in `loop`, so the test
// reads the fields only after the loop has ended and the pool is done.
class RecordingJob : public orbibase::Job {
public:
    explicit RecordingJob(bool fails) : m_fails(fails) {}
    QString name() override { return QStringLiteral("recording"); }
    QString description() override { return QStringLiteral("records where its steps ran"); }
    void work(orbibase::Progressor* progressor) override {
        workerThread = QThread::currentThread();
        progressor->progress(0.5f);
        // Throwing from work() is the failure path: no outcome is set here, so "failed" can only
        // come from the host calling failed() for the exception.
        if (m_fails)
            throw std::runtime_error("mesh is not closed");
    }
    void failed() override { finish("failed"); }
    void successed(orbibase::Progressor*) override { finish("successed"); }

    QThread* workerThread = nullptr;
    QThread* endThread = nullptr;
    QString outcome;
    QEventLoop loop;

private:
    // Both endings come through here. The call has to arrive while loop.exec() is running, because
    // exec() forgets a quit() made before it.
    void finish(const char* how) {
        endThread = QThread::currentThread();
        outcome = QString::fromLatin1(how);
        loop.quit();
    }
    bool m_fails;
};

TEST(HostStandIns, JobsRunOnThePoolAndEndOnTheirThread) {
    PluginHost::ensureApplication();
    for (const bool fails : {false, true}) {
        auto job = QSharedPointer<RecordingJob>::create(fails);
        valekit::executeJob(job);
        // If neither ending arrives, this ends the wait after ten seconds; `outcome` is then still
        // empty and the check below fails instead of the test hanging. With the loop as context
        // object, the timer does nothing once the job is destroyed.
        QTimer::singleShot(10000, &job->loop, &QEventLoop::quit);
        job->loop.exec();
        // The pool lets go of the job before the test does.
        QThreadPool::globalInstance()->waitForDone(10000);
        EXPECT_EQ(job->outcome, fails ? "failed" : "successed");
        EXPECT_NE(job->workerThread, nullptr);
        EXPECT_NE(job->workerThread, QThread::currentThread());
        EXPECT_EQ(job->endThread, QThread::currentThread());
    }
}

class RecordingRotation : public orbiscene::RotateCallback {
public:
    void onStartRotate() override { calls.append("start"); }
    void onRotate(QQuaternion) override { calls.append("rotate"); }
    void onEndRotate(QQuaternion rotation) override {
        calls.append("end");
        last = rotation;
    }
    QStringList calls;
    QQuaternion last;
};

TEST(HostStandIns, EffectsAndRotationHandle) {
    PluginHost::ensureApplication();
    orbiscene::XEffect effect;
    auto* pass = new orbiscene::XRenderPass(QStringLiteral("variable_layer"));
    effect.addRenderPass(pass);
    EXPECT_EQ(effect.renderPassCount(), 1);
    EXPECT_EQ(effect.findRenderPass(0), pass);
    EXPECT_EQ(effect.findRenderPass(1), nullptr);
    pass->setParameter(QStringLiteral("layerHeight"), 0.2);
    // Setting the same name again must replace the value: one parameter remains, holding 0.3 and
    // not 0.2.
    pass->setParameter(QStringLiteral("layerHeight"), 0.3);
    ASSERT_EQ(pass->parameters().size(), 1);
    EXPECT_EQ(pass->parameters().front()->value().toDouble(), 0.3);

    orbiscene::Rotate3DHelperEntity handle(nullptr, orbiscene::RotateHelperType::RH_CUSTOM);
    RecordingRotation callback;
    // A turn with no callback set must work too. It also leaves the handle already turned by 90
    // degrees for the next step.
    handle.rotateBy(QVector3D(0, 0, 1), 90.0f);
    EXPECT_TRUE(callback.calls.isEmpty());
    handle.setRotateCallback(&callback);
    handle.rotateBy(QVector3D(0, 0, 1), 90.0f);
    EXPECT_EQ(callback.calls, (QStringList{"start", "rotate", "end"}));
    // The end call reports this turn alone: 90 degrees, not the 180 that both turns add up to.
    EXPECT_TRUE(qFuzzyCompare(callback.last, QQuaternion::fromAxisAndAngle(0, 0, 1, 90.0f)));
}

} // namespace
