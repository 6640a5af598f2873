#include <stratum/VPrint.h>

namespace stratum {

void loadVPrint(const std::string&, VPrint&) {}

void saveVPrint(const std::string&, const VPrint&) {}

} // namespace stratum
