/*
 * Joins the text fragments the mesh library hands to its hooks into whole lines and writes those
 * to the process logger. Each hook has its own buffer per thread, so progress and error texts, or
 * texts of two threads, never mix within a line.
 */
#include "engine_api/MeshLogRoute.hpp"

#include <trimesh/Log.h>

#include <scrivo/KVLog.h>

#include <mutex>
#include <string>

namespace stratum {
namespace {

// Logs every whole line of `pending` plus `text`, keeping a trailing part.
void mesh_log_lines(std::string& pending, const char* text, scrivo::Level level) {
    pending += text;
    size_t start = 0;
    // If "Box... " is pending and "Done.\nNext" arrives, "Box... Done." is logged and "Next" waits
    // for a later call.
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
        scrivo::KVLog::Instance().write(level, pending.substr(start, end - start));
    // Without a line end `start` is still 0 and everything is kept.
    pending.erase(0, start);
}

void mesh_log_message(const char* text) {
    thread_local std::string pending;
    mesh_log_lines(pending, text, scrivo::Level::debug);
}

void mesh_log_error(const char* text) {
    thread_local std::string pending;
    mesh_log_lines(pending, text, scrivo::Level::warn);
}

} // namespace

void route_mesh_log_to_logger() {
    static std::once_flag once;
    std::call_once(once, [] {
        trimesh::setLogMessageHook(mesh_log_message);
        trimesh::setLogErrorHook(mesh_log_error);
    });
}

} // namespace stratum
