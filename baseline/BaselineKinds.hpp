#pragma once

// The baseline kinds the library registers while it is loaded ("tarn_input",
// "tarn_output"), removed again at unload, and the run of the input baseline
// that both slice roads of the engine API call after a slice.

#include "engine_api/SliceCore.hpp"

namespace kvbaseline {

// Sets the registry's directories and mode from the job (modes other than 1,
// 2 and 3 turn baselines off), then creates, runs and destroys a
// "tarn_input" baseline. True when baselines are off or the run passed.
bool run_input_baseline(const stratum::BaselineJob& job);

} // namespace kvbaseline
