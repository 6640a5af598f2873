#include "engine/print/Print.hpp"

namespace Plyvex {

Print::~Print() {
    for (PrintObject* object : m_objects)
        delete object;
}

} // namespace Plyvex
