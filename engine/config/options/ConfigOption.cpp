/*
 * Supplies the defaults for option classes that do not override them: the typed accessors throw,
 * and the override methods treat any difference in value as a change.
 */
#include "engine/config/options/ConfigOption.hpp"

#include "engine/config/Exception.hpp"

namespace Plyvex {

int32_t ConfigOption::getInt() const {
    throw BadOptionTypeException("Calling ConfigOption::getInt on a non-int ConfigOption");
}

double ConfigOption::getFloat() const {
    throw BadOptionTypeException("Calling ConfigOption::getFloat on a non-float ConfigOption");
}

bool ConfigOption::getBool() const {
    throw BadOptionTypeException("Calling ConfigOption::getBool on a non-boolean ConfigOption");
}

void ConfigOption::setInt(int32_t) {
    throw BadOptionTypeException("Calling ConfigOption::setInt on a non-int ConfigOption");
}

bool ConfigOption::overriden_by(const ConfigOption& rhs) const {
    return !(*this == rhs);
}

// Returns whether the value changed. The comparison comes first, and since it throws for another
// type, set is not reached with a mismatched option.
bool ConfigOption::apply_override(const ConfigOption& rhs) {
    if (*this == rhs)
        return false;
    set(rhs);
    return true;
}

} // namespace Plyvex
