#include "engine/print/PrintObject.hpp"

namespace Plyvex {

Points PrintObject::instance_shifts_relative_to_plate() const {
    Points out;
    out.reserve(m_instances.size());
    for (const PrintInstance& instance : m_instances)
        out.push_back(instance.shift_relative_to_plate());
    return out;
}

} // namespace Plyvex
