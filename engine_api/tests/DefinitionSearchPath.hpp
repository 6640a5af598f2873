#pragma once
// Points the definition search path (MAVO_ENGINE_SEARCH_PATH) at a list of
// folders until the end of the scope, also when an assertion ends the test
// early: later cases share the process.

#include <cstdlib>
#include <string>

namespace testing_support {

class DefinitionSearchPath {
public:
    explicit DefinitionSearchPath(const std::string& directories) {
        ::setenv("MAVO_ENGINE_SEARCH_PATH", directories.c_str(), 1);
    }
    ~DefinitionSearchPath() { ::unsetenv("MAVO_ENGINE_SEARCH_PATH"); }
    DefinitionSearchPath(const DefinitionSearchPath&) = delete;
    DefinitionSearchPath& operator=(const DefinitionSearchPath&) = delete;
};

} // namespace testing_support
