#pragma once
// The texts the slice entries hand to the host; "@" separates the text proper
// from the object it concerns.

#include "engine/print/PathConflictReport.hpp"

#include <cstdint>
#include <string>

namespace stratum {

// Layer number (index + 1), height with two decimals, "@" and the first name.
std::string conflict_message(const Plyvex::PathConflictReport& conflict);

// The conflict as the failure of a slice: which two parties print through
// each other (the wipe tower named as the prime tower), where, and what to do.
std::string conflict_failure_message(const Plyvex::PathConflictReport& conflict);

// A slice failure: the text, "@" and, when the failure names an engine object
// (id not 0), the host's id of it in decimal.
std::string failure_text(const std::string& message, uint64_t engine_object_id, int64_t host_id);

} // namespace stratum
