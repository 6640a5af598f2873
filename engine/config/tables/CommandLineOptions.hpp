#pragma once

// Option vocabulary of a command-line front end: actions, model transforms and file and
// directory settings, and one table combining them with the print options. Reference
// data only; the library has no command line.

#include "engine/config/options/ConfigDefinition.hpp"

namespace Plyvex {

const ConfigDefinition& cli_action_table();
const ConfigDefinition& cli_transform_table();
const ConfigDefinition& cli_misc_table();
// Deep copies of the print option table and the three tables above, first one wins.
const ConfigDefinition& combined_cli_option_table();

// A copy of `source` owning a clone of its default.
ConfigOptionDefinition copy_definition(const ConfigOptionDefinition& source);

} // namespace Plyvex
