// Feeds arbitrary bytes to the project reader as the model part of a 3MF
// project, then builds the volumes of every object it created. Refusals are
// reported as errors; crashes, sanitizer reports, hangs and huge allocations
// are faults.

#include "engine/config/loaders/SubstitutionLog.hpp"
#include "engine/format/ProjectImporter.hpp"
#include "engine/model/Model.hpp"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Plyvex::ZipArchive out;
    if (!Plyvex::zip_writer_open_memory(&out, size + 1024))
        std::abort();
    Plyvex::zip_writer_add_entry(&out, "3D/3dmodel.model",
                                 std::string_view(reinterpret_cast<const char*>(data), size), 1);
    Plyvex::zip_writer_close(&out);
    Plyvex::ZipArchive in;
    if (!Plyvex::zip_reader_open_memory(&in, std::move(out.memory->bytes)))
        std::abort();
    Plyvex::Model model;
    Plyvex::_ZNS_3MF_Importer importer;
    importer.model = &model;
    importer.limits.model_xml.max_elements = 200000;
    importer.limits.flattened_parts = 10000;
    Plyvex::ZipEntryInfo entry;
    if (Plyvex::zip_entry_info(&in, 0, &entry) && importer._parse_model_from_archive(in, entry)) {
        Plyvex::SubstitutionLog substitutions;
        for (const auto& [key, index] : importer.object_index_by_key) {
            std::vector<Plyvex::ObjectComponent> parts;
            if (size_t(index) < model.objects.size() && importer._flatten_sub_objects(key, parts))
                importer._generate_volumes_new(*model.objects[size_t(index)], parts, {},
                                               substitutions);
        }
    }
    Plyvex::zip_reader_close(&in);
    return 0;
}
