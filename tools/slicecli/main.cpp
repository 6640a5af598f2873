// slicecli: slices an STL file (or a cube) into G-code through the public
// engine API, as a host application would.

#include "tools/slicecli/ConsoleTracer.hpp"
#include "tools/slicecli/Options.hpp"
#include "tools/slicecli/SceneBuilder.hpp"
#include "tools/slicecli/SettingsList.hpp"
#include "tools/slicecli/SliceSummary.hpp"
#include "tools/slicecli/StageTimings.hpp"
#include "tools/slicecli/StlReader.hpp"
#include "tools/slicecli/ThreadCacheRestart.hpp"

#include <stratum/HostFiles.h>
#include <stratum/ParameterMeta.h>
#include <stratum/VxScene.h>
#include <stratum/VxSlice.h>

#include <scrivo/KVLog.h>

#include <tbb/task_arena.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Standard output is the user's: it gets what slicecli was asked for (the
// summary, the help, the settings list) and nothing else. Anything else that
// would write to it goes to standard error instead.
class UserOutput {
public:
    UserOutput() : fd_(::dup(STDOUT_FILENO)) {
        if (fd_ >= 0)
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    UserOutput(const UserOutput&) = delete;
    UserOutput& operator=(const UserOutput&) = delete;
    ~UserOutput() {
        if (fd_ >= 0)
            ::close(fd_);
    }

    void write(const std::string& text) const {
        std::fflush(stdout);
        const int fd = fd_ >= 0 ? fd_ : STDOUT_FILENO;
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0)
                return;
            done += size_t(n);
        }
    }

private:
    int fd_;
};

// The file a write to `path` lands in: a symbolic link is followed to its
// target, as the shell's redirection does, so that the link stays a link.
std::string output_target(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path target = path;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(target, error)))
            return target.string();
        const fs::path link = fs::read_symlink(target, error);
        if (error)
            return target.string();
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    throw std::runtime_error("Cannot write the output " + path +
                             ": too many symbolic links to follow");
}

// A failure as the user reads it: without the host's object id after "@" and
// without the engine's trailing notification mark ("##2").
std::string failure_for_user(const std::string& failure) {
    std::string text = failure.substr(0, failure.rfind('@'));
    const size_t mark = text.rfind("##");
    if (mark != std::string::npos &&
        text.find_first_not_of("0123456789", mark + 2) == std::string::npos)
        text.erase(mark);
    return text;
}

// The object's name in the engine's messages: the model's file name.
std::string model_name(const slicecli::Options& options) {
    if (options.cube > 0)
        return "cube";
    return std::filesystem::path(options.input).filename().string();
}

slicecli::ProgressStyle progress_style(const slicecli::Options& options) {
    if (options.quiet)
        return slicecli::ProgressStyle::None;
    return ::isatty(STDERR_FILENO) ? slicecli::ProgressStyle::Bar : slicecli::ProgressStyle::Lines;
}

constexpr int stopped_status = 130; // as a shell reports a process that Ctrl-C ended

// glibc's sliding thresholds let every thread's heap keep up to twice the
// largest block it has freed above its top, resident: on eight threads that
// was a sixth of the slice's peak memory. A fixed trim threshold hands the
// free tops back; blocks of up to 4 MB still come from the heaps rather than
// from a fresh mapping each time, which would fault in every page anew.
enum class HeapPhase : int32_t {
    // The model is read, prepared and sliced, and one thread's whole slice: a
    // heap keeps its free top (the mesh's large arrays are taken and freed over
    // and over: on the 1.42M-triangle elephant on eight threads, handing each
    // top back faulted in 80,000 pages anew; on one thread the stages take and
    // free the same large blocks again and again and the slice's peak falls in
    // the G-code stage, which hands free memory back itself).
    Mesh,
    // The walls and infill regions on several threads: what the slicing left
    // free in the heaps goes back at the start, and a heap keeps a free top of
    // up to 1 MB. The slicing's free blocks lay spread over every thread's
    // heap, out of reach of the workers that took other heaps' blocks: on
    // elephant100 on eight threads 14 MB stayed resident but free into the
    // walls, and the infill regions peaked at 1.2 times the one-thread slice's
    // peak (with tops of 4 MB; 1.1 times now). Handed back above 128 KB, the
    // layers' passes faulted their pages in anew (bunny100 on eight threads:
    // 153,000 page faults against 78,000 for the whole slice); above 1 MB,
    // elephant100 took 5 % more faults than with 4 MB.
    Shells,
    // From the infill toolpath on: the tops go back above 128 KB, and what the
    // heaps hold free is handed back at the start. The slice's peak falls here:
    // with tops of 4 MB kept on, elephant100's on eight threads was 1.22 times
    // its one-thread peak.
    Output,
};

void set_heap_phase(HeapPhase phase) {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, phase == HeapPhase::Mesh     ? 32 << 20
                              : phase == HeapPhase::Shells ? 1 << 20
                                                           : 128 << 10);
    if (phase != HeapPhase::Mesh)
        malloc_trim(0);
#else
    (void)phase;
#endif
}

// The stages of several threads' Shells phase; any later stage starts Output.
constexpr const char* first_layer_stage = "Generating walls";
constexpr const char* infill_regions_stage = "Generating infill regions";

// The phase that `stage` starts after `phase`: Output, once begun, holds to the end.
HeapPhase heap_phase_at(HeapPhase phase, const std::string& stage) {
    if (phase == HeapPhase::Output)
        return phase;
    if (stage == first_layer_stage || (phase == HeapPhase::Shells && stage == infill_regions_stage))
        return HeapPhase::Shells;
    return phase == HeapPhase::Shells ? HeapPhase::Output : phase;
}

// On one thread the single cache is no matter; elephant100 on eight threads peaked at 43.5 MB
// with the stock caches, 42.2 MB with the small ones. The restart comes before the engine's
// tables are built at start-up (two thirds of the instructions of a run that stops at once,
// some 3 ms), which the restarted process builds again anyway. A bad option is main's to report.
[[gnu::constructor(101)]] void restart_before_start_up_tables(int argc, char** argv, char**) {
    try {
        const slicecli::Options options =
            slicecli::parse_options(std::vector<std::string>(argv + 1, argv + argc));
        if (options.threads != 1 && !options.help && !options.list_settings)
            slicecli::restart_with_small_thread_caches(argv);
    } catch (const std::exception&) {
    }
}

} // namespace

int main(int argc, char** argv) {
    slicecli::Options options;
    try {
        options = slicecli::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "slicecli: " << error.what() << "\n";
        slicecli::print_usage(std::cerr);
        return 2;
    }
    const UserOutput user_output;
    set_heap_phase(HeapPhase::Mesh);
    // The library's notes are for its developers; warnings and errors stay.
    scrivo::KVLog::Instance().set_min_level(options.verbose ? scrivo::Level::debug
                                                            : scrivo::Level::warn);
    if (options.help) {
        std::ostringstream usage;
        slicecli::print_usage(usage);
        user_output.write(usage.str());
        return 0;
    }
    if (options.list_settings) {
        std::ostringstream list;
        if (slicecli::list_settings(list, options.settings_pattern) == 0) {
            std::cerr << "slicecli: no setting's key or label contains \""
                      << options.settings_pattern << "\"\n";
            return 2;
        }
        user_output.write(list.str());
        return 0;
    }
    // A setting the engine would not take (unknown, unreadable, outside its
    // limits) is the user's error: say so before anything is read or sliced.
    for (const auto& [key, value] : options.settings)
        if (const std::string error = stratum::parameterValueError(key, value); !error.empty()) {
            std::cerr << "slicecli: --set " << key << "=" << value << ": " << error << "\n";
            return 2;
        }
    slicecli::StageTimings timings;
    try {
        slicecli::ConsoleTracer tracer(progress_style(options),
                                       options.timings ? &timings : nullptr);
        if (options.threads != 1)
            tracer.on_stage([phase = HeapPhase::Mesh](const std::string& stage) mutable {
                const HeapPhase next = heap_phase_at(phase, stage);
                if (next != phase)
                    set_heap_phase(next);
                phase = next;
            });
        std::vector<std::string> inputs;
        if (options.cube == 0) {
            stratum::checkInputFile(options.input);
            inputs.push_back(options.input);
        }
        // Found before the model is read, not after the slice: a folder that
        // is not there, a device.
        const std::string output = output_target(options.output);
        stratum::checkOutputFile(output, inputs);
        if (options.timings)
            timings.begin("read model");
        tracer.note("Reading the model");
        // Reading the model sorts its corners in parallel: it runs in the
        // slice's arena so that --threads holds for it too.
        tbb::task_arena arena(options.threads > 0 ? options.threads : tbb::task_arena::automatic);
        stratum::VxSlice slice;
        // slicecli slices once and exits: the scene's meshes may go once the engine holds
        // its copy, and each layer once written.
        slice.releaseSceneMeshes = true;
        slice.releaseWrittenLayers = true;
        if (options.cube == 0 && stratum::isProjectFile(options.input)) {
            stratum::FileSliceOptions project;
            project.settings = options.settings;
            project.centreOnBed = options.centre;
            arena.execute(
                [&] { stratum::tarnSliceFromFile(options.input, output, project, &tracer); });
        } else {
            std::shared_ptr<trimesh::TriMesh> mesh = arena.execute([&] {
                return options.cube > 0 ? slicecli::make_cube(options.cube)
                                        : slicecli::read_stl(options.input);
            });
            std::shared_ptr<stratum::VxScene> scene = slicecli::build_scene(
                options.settings, output, std::move(mesh), model_name(options));
            if (!tracer.stop_requested())
                arena.execute([&] { slice.sliceFromScene(scene, &tracer); });
        }
        tracer.finish();
        if (tracer.stop_requested()) {
            std::cerr << "slicecli: stopped by Ctrl-C\n";
            return stopped_status;
        }
        if (!tracer.failures().empty()) {
            for (const std::string& failure : tracer.failures())
                std::cerr << "slicecli: slicing failed: " << failure_for_user(failure) << "\n";
            return 1;
        }
        // The slice succeeded; what it noticed about the objects is advice.
        for (const std::string& warning : tracer.object_warnings())
            std::cerr << "warning: " << warning << "\n";
        for (const auto& [key, notice] : slice.resultMessages)
            std::cerr << "warning: " << notice.message << "\n";
        if (!options.quiet || options.timings) {
            if (options.timings)
                timings.begin("summary");
            std::ostringstream summary;
            // The times the export worked out for the file (its estimate lines state them):
            // the file is not analysed a second time.
            slicecli::SliceSummary result =
                slicecli::summarise_gcode(output, options.analyse, std::move(slice.timeLists));
            result.output = options.output;
            slicecli::print_summary(summary, result);
            if (!options.quiet)
                user_output.write(summary.str());
        }
        if (options.timings) {
            timings.end();
            std::cerr << "slicecli: wall and CPU time by stage:\n";
            timings.print(std::cerr);
        }
    } catch (const std::exception& error) {
        std::cerr << "slicecli: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
