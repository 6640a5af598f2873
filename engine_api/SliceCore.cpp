/*
 * Holds the process-wide slice core and the baseline runner, both behind one mutex. The getters
 * hand out copies, so a run keeps the core it started with even if another is installed meanwhile.
 * Setters return the previous holder, which lets a caller put it back.
 */
#include "engine_api/SliceCore.hpp"

#include "engine_api/MeshLogRoute.hpp"
#include "engine_api/SliceDriver.hpp"

#include <mutex>

namespace stratum {

namespace {

class QuietTracer final : public wqglobal::Tracer {
public:
    void progress(float) override {}
    bool interrupt() override { return false; }
    void message(const char*) override {}
    void failed(const char*) override {}
};

std::mutex core_mutex;

InputBaselineRunner& installed_baseline_runner() {
    static InputBaselineRunner runner;
    return runner;
}

std::shared_ptr<SliceCore>& installed() {
    // Made on first use, so the default core does not depend on the initialization order of other
    // files' statics.
    static std::shared_ptr<SliceCore> core = std::make_shared<EngineSliceCore>();
    return core;
}

} // namespace

std::shared_ptr<SliceCore> slice_core() {
    route_mesh_log_to_logger();
    std::lock_guard lock(core_mutex);
    return installed();
}

InputBaselineRunner set_input_baseline_runner(InputBaselineRunner runner) {
    std::lock_guard lock(core_mutex);
    InputBaselineRunner previous = std::move(installed_baseline_runner());
    installed_baseline_runner() = std::move(runner);
    return previous;
}

InputBaselineRunner input_baseline_runner() {
    std::lock_guard lock(core_mutex);
    return installed_baseline_runner();
}

std::shared_ptr<SliceCore> set_slice_core(std::shared_ptr<SliceCore> core) {
    std::lock_guard lock(core_mutex);
    std::shared_ptr<SliceCore> previous = installed();
    // Null is replaced by a fresh EngineSliceCore, so slice_core() does not return null.
    installed() = core ? std::move(core) : std::make_shared<EngineSliceCore>();
    return previous;
}

wqglobal::Tracer& quiet_tracer() {
    static QuietTracer tracer;
    return tracer;
}

} // namespace stratum
