// Feeds arbitrary bytes to the project file load, as a host opens a project. The first byte
// chooses what they are: odd, the rest is the whole archive; even, the rest is the project
// model, framed by content types and relationships in an archive written here (so the fuzzer
// reaches the model rules without having to forge checksums). A load that succeeds must give
// volumes whose faces name their own vertices; crashes, sanitizer reports, exceptions and huge
// allocations are faults.

#include "engine/format/ProjectLoadDriver.hpp"
#include "engine/format/tests/ProjectPackage.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "fuzz/FuzzInputFile.hpp"

#include <scrivo/KVLog.h>

#include <cstdlib>
#include <string_view>

namespace {

bool sound_volumes(const Plyvex::Model& model) {
    for (const auto& object : model.objects)
        for (const auto& volume : object->volumes) {
            const Plyvex::IndexedMesh& its = volume->mesh().its;
            for (const auto& face : its.indices)
                for (int i = 0; i < 3; ++i)
                    if (face[i] < 0 || size_t(face[i]) >= its.vertices.size())
                        return false;
        }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        scrivo::KVLog::Instance().set_sink([](scrivo::Level, const std::string&) {});
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    static Plyvex::FuzzInputFile file(".3mf");
    const bool whole_archive = (data[0] & 1) != 0;
    const std::string& path = file.write(data + 1, whole_archive ? size - 1 : 0);
    if (!whole_archive) {
        const std::string_view model_xml(reinterpret_cast<const char*>(data) + 1, size - 1);
        Plyvex::_ZNS_3MF_Exporter exporter;
        if (!Plyvex::project_test::write_package(path, exporter, [&](Plyvex::ZipArchive& zip) {
                return Plyvex::zip_writer_add_entry(&zip, Plyvex::project_names::model_entry,
                                                    model_xml);
            }))
            std::abort();
    }

    // Each load's backup folder is removed with its model by the backup manager.
    static const bool installed = [] {
        Plyvex::install_project_files();
        return true;
    }();
    (void)installed;
    Plyvex::ProjectLoadOptions options;
    // Small enough that a fan of components cannot flatten into more memory than the run has.
    options.limits.flattened_parts = 4096;
    options.limits.model_xml.max_elements = uint64_t(1) << 20;
    Plyvex::Model model;
    Plyvex::DynamicPrintConfig config;
    Plyvex::SubstitutionLog substitutions;
    Plyvex::ProjectLoadOutput output;
    if (!Plyvex::load_project_3mf(path, &config, &substitutions, &model, output, options))
        return 0;
    if (!sound_volumes(model))
        std::abort();
    return 0;
}
