#pragma once

// The print of one plate.

#include "engine/geometry/Vec.hpp"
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

    // Where the plate lies on the bed, mm.
    const Vec3d& plate_origin() const { return m_plate_origin; }
    void set_plate_origin(const Vec3d& origin) { m_plate_origin = origin; }

private:
    PrintObjectPtrs m_objects;
    Vec3d m_plate_origin = Vec3d::Zero();
};

} // namespace Plyvex
