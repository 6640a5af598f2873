#pragma once

// A placeholder parser with a few variables of every kind, and helpers that expand a
// template or return the first line of its error report.

#include "engine/config/DynamicConfig.hpp"
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/macro/PlaceholderParser.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace Plyvex {

class MacroFixture : public ::testing::Test {
protected:
    MacroFixture() {
        DynamicConfig& own = parser.own_variables();
        put(own, "i", std::make_unique<ConfigOptionInt>(7));
        put(own, "f", std::make_unique<ConfigOptionFloat>(0.5));
        put(own, "s", std::make_unique<ConfigOptionString>("abc"));
        put(own, "yes", std::make_unique<ConfigOptionBool>(true));
        put(own, "floats",
            std::make_unique<ConfigOptionFloats>(std::vector<double>{1.5, 2.5, 3.5}));
        put(own, "ints", std::make_unique<ConfigOptionInts>(std::vector<int32_t>{10, 20}));
        put(own, "texts",
            std::make_unique<ConfigOptionStrings>(std::vector<std::string>{"a", "b"}));
        put(own, "empty", std::make_unique<ConfigOptionFloats>());
    }

    static void put(DynamicConfig& config, const std::string& key,
                    std::unique_ptr<ConfigOption> option) {
        config.put_owned_option(key, std::move(option));
    }

    std::string expand(const std::string& tmpl, uint32_t extruder = 0) {
        return parser.evaluate_template(tmpl, extruder, &overrides, &outputs, &generator);
    }

    // The whole report of a failing template, or "no error: <output>".
    std::string report(const std::string& tmpl) {
        try {
            return "no error: " + expand(tmpl);
        } catch (const PlaceholderParserError& e) {
            return e.what();
        }
    }

    // The first line of the report, such as "Parsing error at line 1: Division by zero".
    std::string error(const std::string& tmpl) {
        const std::string text = report(tmpl);
        return text.substr(0, text.find('\n'));
    }

    PlaceholderParser parser;
    DynamicConfig overrides;
    DynamicConfig outputs;
    std::mt19937 generator{5489u};
};

// A template and what it gives: its output or (part of) its error report.
struct Case {
    std::string tmpl;
    std::string expected;
};

// "Parsing error at line 1: <message>", as evaluation errors are reported.
inline std::string at_line_1(const std::string& message) {
    return "Parsing error at line 1: " + message;
}

} // namespace Plyvex
