#pragma once
// Capture files of recorded requests: an int32 version, then the record's
// own fields as it saves them. Failures to open are logged, never thrown.

#include <string>

#include "wqglobal/Serializeable.h"
#include "wqglobal/Tracer.h"

namespace facetweave {

// Creates or truncates path and writes the record; logs "kvndSave error."
// with the path when the file cannot be created.
void writeCaptureFile(const std::string& path, wqglobal::Serializeable& record);

// Reads the version (-1 when the file is shorter) and hands the rest to the
// record's load. False when the file cannot be opened (logged as above) or
// the load refuses.
bool readCaptureFile(const std::string& path, wqglobal::Serializeable& record,
                     wqglobal::Tracer* tracer);

} // namespace facetweave
