#pragma once

// The print of one plate.

#include "engine/print/PrintObject.hpp"

namespace Plyvex {

class Print {
public:
    Print() = default;
    Print(const Print&) = delete;
    Print& operator=(const Print&) = delete;
    ~Print();

    // The print objects in print order; the print owns and deletes them.
    const PrintObjectPtrs& objects() const { return m_objects; }
    PrintObjectPtrs& objects() { return m_objects; }

private:
    PrintObjectPtrs m_objects;
};

} // namespace Plyvex
