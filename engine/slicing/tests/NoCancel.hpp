#pragma once
// The cancel callback of slicing calls that are never cancelled.

namespace Plyvex::test {

inline void no_cancel() {}

} // namespace Plyvex::test
