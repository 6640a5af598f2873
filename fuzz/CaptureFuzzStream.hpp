#pragma once

// The capture readers take an open stream whose version word has been read
// already: both capture fuzz targets open their input the same way, with the
// log silenced so the corpus runs quietly.

#include <scrivo/KVLog.h>

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "fuzz/FuzzInputFile.hpp"

namespace Plyvex {

struct CaptureFuzzStream {
    std::fstream in;
    std::int32_t version = -1; // -1 when the input is shorter than the version word
};

inline CaptureFuzzStream open_capture_input(const uint8_t* data, size_t size) {
    static FuzzInputFile file = [] {
        scrivo::KVLog::Instance().set_sink([](scrivo::Level, const std::string&) {});
        return FuzzInputFile(".cap");
    }();
    CaptureFuzzStream stream;
    stream.in.open(file.write(data, size), std::ios::in | std::ios::binary);
    if (!stream.in.read(reinterpret_cast<char*>(&stream.version), 4))
        stream.version = -1;
    return stream;
}

} // namespace Plyvex
