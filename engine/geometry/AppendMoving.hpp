#pragma once

#include <iterator>
#include <utility>
#include <vector>

namespace Plyvex {

// Moves every element of source to the end of destination, taking over the
// whole storage when destination is empty. source ends empty with its
// storage released; appending a list to itself changes nothing.
template <class T>
void append_moving(std::vector<T>& destination, std::vector<T>& source) {
    if (&destination == &source)
        return;
    if (destination.empty()) {
        destination = std::move(source);
    } else {
        destination.reserve(destination.size() + source.size());
        std::move(source.begin(), source.end(), std::back_inserter(destination));
    }
    std::vector<T>().swap(source);
}

} // namespace Plyvex
