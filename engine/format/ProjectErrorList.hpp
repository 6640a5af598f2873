#pragma once

// The error texts a project reader or writer collects, appended from several
// threads at once.

#include <mutex>
#include <string>
#include <vector>

namespace Plyvex {

struct ProjectErrorList {
    std::mutex mutex;
    std::vector<std::string> errors;
};

inline void add_error(ProjectErrorList& list, std::string text) {
    std::lock_guard lock(list.mutex);
    list.errors.push_back(std::move(text));
}

} // namespace Plyvex
