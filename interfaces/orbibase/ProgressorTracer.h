#pragma once
// The host's adapter that lets a job's progressor serve as the callback
// object of long mesh operations (wqglobal::Tracer).

#include "orbibase/Job.h"
#include "wqglobal/Tracer.h"

#include <QObject>

namespace orbibase {

class ProgressorTracer : public QObject, public wqglobal::Tracer {
public:
    explicit ProgressorTracer(Progressor* progressor, QObject* parent = nullptr);

    void progress(float fraction) override;
    bool interrupt() override;
    // The progressor shows no texts: messages go nowhere.
    void message(const char* text) override;
    void failed(const char* text) override;

private:
    Progressor* m_progressor;
};

} // namespace orbibase
