#pragma once
// Host interface of records that save themselves to and load themselves from
// a binary file stream, with a version number (scene files, capture files).

#include <fstream>

namespace wqglobal {

class Tracer;

class Serializeable {
public:
    virtual ~Serializeable() = default;
    virtual int version() = 0;
    virtual bool save(std::fstream& out, Tracer* tracer) = 0;
    virtual bool load(std::fstream& in, int version, Tracer* tracer) = 0;
};

} // namespace wqglobal
