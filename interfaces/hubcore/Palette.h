#pragma once
// The host's colour type: one palette entry, red, green and blue from 0 to 1.

#include <trimesh/Vec.h>

namespace trimesh {
using vec = Vec<3, float>;
}
