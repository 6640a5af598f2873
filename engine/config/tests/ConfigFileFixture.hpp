/*
 * Lets a test turn a name and some content into a real file and get its path.
 */
#pragma once

#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace Plyvex {

// A scratch directory per test, removed afterwards.
class ConfigFileTest : public testing::Test {
protected:
    std::string write(const std::string& name, const std::string& content) const {
        const std::string path = m_scratch.path(name);
        // Binary mode keeps line ends as given, and the temporary stream closes at the end of the
        // statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string path(const std::string& name) const { return m_scratch.path(name); }

private:
    testing_support::ScratchDir m_scratch;
};

} // namespace Plyvex
