#pragma once
// Emptying a list together with its storage, which clear() keeps.

#include <vector>

namespace trimesh {

template <class T>
void release_storage(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

} // namespace trimesh
