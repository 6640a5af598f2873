// Feeds arbitrary bytes to template expansion as a template from a project file would
// reach it. A macro error is the expected answer to bad input; crashes, sanitizer reports,
// hangs and any other exception are faults.

#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/macro/PlaceholderParser.hpp"
#include "engine/utils/Exception.hpp"

#include <memory>
#include <random>
#include <string>

namespace {

using namespace Plyvex;

// Variables of every kind the language reads and writes.
PlaceholderParser& parser() {
    // The lambda runs once, on the first call, and later inputs share this one parser, so the cost
    // of building the variables isn't paid again for each template.
    static PlaceholderParser parser = [] {
        PlaceholderParser p;
        DynamicConfig& own = p.own_variables();
        own.put_owned_option("i", std::make_unique<ConfigOptionInt>(7));
        own.put_owned_option("f", std::make_unique<ConfigOptionFloat>(0.5));
        own.put_owned_option("s", std::make_unique<ConfigOptionString>("abc"));
        own.put_owned_option("b", std::make_unique<ConfigOptionBool>(true));
        own.put_owned_option("p", std::make_unique<ConfigOptionFloatOrPercent>(50, true));
        own.put_owned_option("layer_height", std::make_unique<ConfigOptionFloat>(0.2));
        own.put_owned_option("seam_slope_start_height",
                             std::make_unique<ConfigOptionFloatOrPercent>(50, true));
        own.put_owned_option("fs", std::make_unique<ConfigOptionFloats>(std::vector<double>{1, 2}));
        own.put_owned_option("is", std::make_unique<ConfigOptionInts>(std::vector<int32_t>{3}));
        own.put_owned_option(
            "ss", std::make_unique<ConfigOptionStrings>(std::vector<std::string>{"x", "y"}));
        // A list with no elements, beside the filled ones above, so that a template can index or
        // measure a vector where even index 0 is out of range.
        own.put_owned_option("empty", std::make_unique<ConfigOptionFloats>());
        return p;
    }();
    return parser;
}

// Built anew for each input, so a value one template writes into an output can't change how the
// next one runs.
DynamicConfig fresh_outputs() {
    DynamicConfig outputs;
    outputs.put_owned_option("o", std::make_unique<ConfigOptionInt>(0));
    // Two empty strings give this list valid indices 0 and 1; a write through index 2 is already
    // past its end.
    outputs.put_owned_option(
        "os", std::make_unique<ConfigOptionStrings>(std::vector<std::string>{"", ""}));
    outputs.put_owned_option("ob", std::make_unique<ConfigOptionBool>(false));
    outputs.put_owned_option("of", std::make_unique<ConfigOptionFloats>(std::vector<double>{0}));
    return outputs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The explicit length keeps zero bytes inside the template instead of ending it at the first
    // one.
    const std::string tmpl(reinterpret_cast<const char*>(data), size);
    DynamicConfig outputs = fresh_outputs();
    // The fixed seed restarts the same number sequence for every input, so a template that draws
    // random numbers behaves alike when its input is replayed.
    std::mt19937 generator(5489u);
    try {
        (void)parser().evaluate_template(tmpl, 1, nullptr, &outputs, &generator);
    } catch (const PlaceholderParserError&) {
    }
    return 0;
}
