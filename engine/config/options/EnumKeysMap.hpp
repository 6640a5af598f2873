#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Plyvex {

// Key texts of one enumeration and their values, in bytewise key order;
// looked up by any text form without building a string.
using EnumKeysMap = std::map<std::string, int, std::less<>>;
// Key texts indexed by value; empty where no key has that value.
using EnumNames = std::vector<std::string>;

} // namespace Plyvex
