#pragma once

// Descriptions of the placeholders custom G-code templates may use besides the print
// options, and which of them each template is offered. Reference data only.

#include "engine/config/options/ConfigDefinition.hpp"

#include <map>
#include <string>
#include <vector>

namespace Plyvex {

const ConfigDefinition& placeholder_doc_table();
// Template name to the placeholder names it is offered, ordered by template name.
const std::map<std::string, std::vector<std::string>>& gcode_template_placeholders();

} // namespace Plyvex
