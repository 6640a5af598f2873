#include "tools/slicecli/ConsoleTracer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The stage callback is what switches the allocator's thresholds between the mesh's stages and
// the layers': it must fire once as each stage begins, not per step, notice or final message.
TEST(ConsoleTracer, ReportsEachStageOnceAsItBegins) {
    slicecli::ConsoleTracer tracer(slicecli::ProgressStyle::None);
    std::vector<std::string> begun;
    tracer.on_stage([&](const std::string& stage) { begun.push_back(stage); });
    tracer.message("Slicing mesh");
    tracer.message("@@Model repaired");
    tracer.message("Generating walls");
    tracer.message("Generating walls: layer 2");
    tracer.message("");
    tracer.message("Generating walls: layer 3");
    tracer.message("Generating G-code: layer 1");
    tracer.progress(1);
    tracer.message("Slicing complete");
    EXPECT_EQ(begun,
              (std::vector<std::string>{"Slicing mesh", "Generating walls", "Generating G-code"}));
}

} // namespace
