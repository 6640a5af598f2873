#pragma once
// Print-state files of the host. The engine keeps no print state of its own
// between calls, so both calls leave the file and the record untouched.

#include <string>

namespace stratum {

class VPrint;

void loadVPrint(const std::string& file, VPrint& print);
void saveVPrint(const std::string& file, const VPrint& print);

} // namespace stratum
