#pragma once

#include <locale.h>

namespace Plyvex {

// Forces the "C" numeric locale on the calling thread for one scope, so that
// numbers written or read as text use '.' whatever the user's locale. Only
// this thread is affected; the previous thread locale is restored on exit.
class NumericLocaleGuard {
public:
    NumericLocaleGuard();
    ~NumericLocaleGuard();
    NumericLocaleGuard(const NumericLocaleGuard&) = delete;
    NumericLocaleGuard& operator=(const NumericLocaleGuard&) = delete;

private:
    locale_t previous_;
    locale_t numeric_c_;
};

} // namespace Plyvex
