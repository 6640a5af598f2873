#include "engine/utils/NumericLocaleGuard.hpp"

namespace Plyvex {

NumericLocaleGuard::NumericLocaleGuard() : previous_(uselocale(locale_t(0))) {
    // A copy of the thread's current locale with only the numeric category
    // replaced; newlocale takes ownership of the copy.
    locale_t base = duplocale(previous_);
    numeric_c_ = base ? newlocale(LC_NUMERIC_MASK, "C", base) : locale_t(0);
    if (numeric_c_)
        uselocale(numeric_c_);
    else if (base)
        freelocale(base);
}

NumericLocaleGuard::~NumericLocaleGuard() {
    if (!numeric_c_)
        return;
    uselocale(previous_);
    freelocale(numeric_c_);
}

} // namespace Plyvex
