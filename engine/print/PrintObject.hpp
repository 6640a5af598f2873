#pragma once

// The processing state of one model object on one plate.

#include "engine/print/PrintInstance.hpp"

#include <vector>

namespace Plyvex {

class PrintObject {
public:
    // The placed copies of this object, in order.
    const PrintInstances& instances() const { return m_instances; }
    PrintInstances& instances() { return m_instances; }

private:
    PrintInstances m_instances;
};

using PrintObjectPtrs = std::vector<PrintObject*>;

} // namespace Plyvex
