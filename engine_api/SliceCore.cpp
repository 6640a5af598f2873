#include "engine_api/SliceCore.hpp"

#include <mutex>
#include <stdexcept>

namespace stratum {

namespace {

[[noreturn]] void missing(const char* stage) {
    throw std::runtime_error(std::string("stratum: ") + stage +
                             " is not available: this library was built without the print "
                             "core (processing and G-code export)");
}

class MissingSliceCore final : public SliceCore {
public:
    void slice_scene(const std::shared_ptr<VxScene>&, wqglobal::Tracer&,
                     Plyvex::GCodeProcessorResult&) override {
        missing("slicing a scene");
    }
    void scene_to_model(const std::shared_ptr<VxScene>&, Plyvex::Model&,
                        Plyvex::DynamicPrintConfig&) override {
        missing("mapping a scene onto the engine");
    }
    void slice_3mf_file(const std::string&, const std::string&, wqglobal::Tracer&) override {
        missing("slicing a project file");
    }
    void slice_print(Plyvex::Print&, Plyvex::Model&, Plyvex::DynamicPrintConfig&,
                     const SlicePrintJob&, SliceOutcome&, wqglobal::Tracer&) override {
        missing("slicing a model");
    }
    bool run_input_baseline(const BaselineJob&) override { missing("the baseline run"); }
    std::vector<double> object_layers_for_meshes(const Settings&, const Meshes&,
                                                 const std::vector<double>&) override {
        missing("layer generation");
    }
    std::vector<double> adaptive_profile_for_meshes(const Settings&, const Meshes&,
                                                    float) override {
        missing("the adaptive layer height");
    }
    std::vector<double> smooth_profile_for_meshes(const Settings&, const Meshes&,
                                                  const std::vector<double>&, unsigned,
                                                  bool) override {
        missing("layer height smoothing");
    }
    std::vector<double> update_profile_for_meshes(const Settings&, const Meshes&,
                                                  const std::vector<double>&) override {
        missing("the layer height update");
    }
};

class QuietTracer final : public wqglobal::Tracer {
public:
    void progress(float) override {}
    bool interrupt() override { return false; }
    void message(const char*) override {}
    void failed(const char*) override {}
};

std::mutex core_mutex;

std::shared_ptr<SliceCore>& installed() {
    static std::shared_ptr<SliceCore> core = std::make_shared<MissingSliceCore>();
    return core;
}

} // namespace

std::shared_ptr<SliceCore> slice_core() {
    std::lock_guard lock(core_mutex);
    return installed();
}

std::shared_ptr<SliceCore> set_slice_core(std::shared_ptr<SliceCore> core) {
    std::lock_guard lock(core_mutex);
    std::shared_ptr<SliceCore> previous = installed();
    installed() = core ? std::move(core) : std::make_shared<MissingSliceCore>();
    return previous;
}

wqglobal::Tracer& quiet_tracer() {
    static QuietTracer tracer;
    return tracer;
}

} // namespace stratum
