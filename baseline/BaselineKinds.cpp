// Registration of the baseline kinds at library load, and the input baseline
// run of the slice roads.

#include "baseline/BaselineKinds.hpp"

#include "baseline/BaselineRegistry.hpp"
#include "baseline/BaselineTarnInput.hpp"

#include <memory>

namespace kvbaseline {

namespace {

// Owns the factory of one kind from load to unload; removing the kind from the
// registry comes first, so the registry never holds a freed factory.
class RegisteredKind {
public:
    explicit RegisteredKind(std::unique_ptr<BaselineFactory> factory)
        : m_factory(std::move(factory)) {
        BaselineRegistry::instance().register_factory(m_factory.get());
    }
    ~RegisteredKind() { BaselineRegistry::instance().unregister_factory(m_factory->name()); }
    RegisteredKind(const RegisteredKind&) = delete;
    RegisteredKind& operator=(const RegisteredKind&) = delete;

private:
    std::unique_ptr<BaselineFactory> m_factory;
};

// The registry is built by the first registration and so outlives both kinds;
// they go in reverse order, "tarn_output" first.
const RegisteredKind
    tarn_input_kind(std::make_unique<BaselineFactoryHelper<BaselineTarnInput, 0>>("tarn_input"));
const RegisteredKind
    tarn_output_kind(std::make_unique<BaselineFactoryHelper<BaselineTarnOutput, 0>>("tarn_output"));

// Both slice roads of the engine API run the input baseline from here on.
const bool engine_runner_installed = [] {
    stratum::set_input_baseline_runner(&run_input_baseline);
    return true;
}();

} // namespace

bool run_input_baseline(const stratum::BaselineJob& job) {
    BaselineRegistry& registry = BaselineRegistry::instance();
    registry.set_directory(job.directory);
    registry.set_compare_error_directory(job.compare_error_directory);
    registry.set_mode(job.mode >= BaselineRegistry::Generate && job.mode <= BaselineRegistry::Update
                          ? job.mode
                          : BaselineRegistry::Off);
    if (!registry.is_enabled())
        return true;
    auto* baseline = dynamic_cast<BaselineTarnInput*>(registry.create("tarn_input"));
    if (baseline == nullptr)
        return false;
    baseline->set_name(job.name);
    baseline->set_input_model(job.model);
    baseline->set_input_config(job.config);
    baseline->set_input_temp_param(&job.temp);
    baseline->set_input_calib_param(&job.calibration);
    baseline->set_input_thumbnails(&job.thumbnails);
    const bool passed = registry.run(baseline);
    registry.destroy(baseline);
    return passed;
}

} // namespace kvbaseline
