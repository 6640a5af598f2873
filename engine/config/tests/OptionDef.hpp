#pragma once
// The print table's definition of an option, for tests that read its fields.

#include "engine/config/tables/PrintConfigDefinition.hpp"

#include <stdexcept>
#include <string>

namespace Plyvex::test {

// Throws when the table has no such option, failing the test that asked.
inline const ConfigOptionDefinition& option_def(const std::string& key) {
    const ConfigOptionDefinition* definition = print_config_def().get(key);
    if (definition == nullptr)
        throw std::runtime_error("no definition " + key);
    return *definition;
}

} // namespace Plyvex::test
