#pragma once

// The processing state of one model object on one plate.

#include "engine/print/PrintInstance.hpp"

#include <vector>

namespace Plyvex {

class Print;

class PrintObject {
public:
    explicit PrintObject(Print* print) : m_print(print) {}

    // The owning print; not owned.
    Print* print() const { return m_print; }

    // The placed copies of this object, in order.
    const PrintInstances& instances() const { return m_instances; }
    PrintInstances& instances() { return m_instances; }
    // Each instance's shift relative to the plate, in order.
    Points instance_shifts_relative_to_plate() const;

private:
    Print* m_print;
    PrintInstances m_instances;
};

using PrintObjectPtrs = std::vector<PrintObject*>;

} // namespace Plyvex
