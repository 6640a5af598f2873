/*
 * Holds the one installed wall generator in an atomic pointer and runs it, through the memo for
 * the input's object settings when there is one.
 */
#include "engine/print/PerimeterGeneratorInput.hpp"

#include "engine/print/WallResultMemo.hpp"
#include "engine/utils/Exception.hpp"

#include <atomic>

namespace Plyvex {

namespace {
std::atomic<WallGenerator> installed_generator{nullptr};
} // namespace

void set_wall_generator(WallGenerator generator) {
    installed_generator.store(generator);
}

void run_wall_generator(const PerimeterGeneratorInput& input, WallGeneratorRoad road) {
    // Loaded once, so the null test and the call use the same pointer.
    const WallGenerator generator = installed_generator.load();
    if (!generator)
        throw RuntimeError("No wall generator is installed: walls cannot be generated");
    if (WallResultMemo* memo = wall_pass_memo(input.object_config))
        memo->run(input, road, generator);
    else
        generator(input, road);
}

} // namespace Plyvex
