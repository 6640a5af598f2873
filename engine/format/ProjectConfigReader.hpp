#pragma once

// The element rules of model_settings.config (objects, volumes, their
// metadata, repair counters, text and shape volumes, plates and assembly
// placements) and of slice_info.config (the plates' slicing results), filling
// the project reader's records. Set the reader's `parsing_slice_info` while
// feeding slice_info.config.

#include "engine/format/ExpatParser.hpp"
#include "engine/format/ProjectImporter.hpp"

#include <string>

namespace Plyvex {

class ProjectConfigReader final : public ExpatHandler {
public:
    explicit ProjectConfigReader(_ZNS_3MF_Importer& importer) : m_importer(importer) {}

    // False (after reporting to the reader's error list) stops the parse.
    bool on_start(const char* name, const char** attributes) override;
    bool on_end(const char* name) override;
    void on_text(const char*, int) override {}

private:
    bool start_object(const char** attributes);
    bool start_volume(const char** attributes);
    bool start_mesh_stat(const char** attributes);
    bool start_metadata(const char** attributes);
    bool start_shape(const char** attributes);
    bool start_text(const char** attributes);
    bool start_text_info();
    bool start_assemble_item(const char** attributes);
    bool start_plate();
    bool end_plate();
    bool start_plate_instance();
    bool end_plate_instance();
    bool plate_metadata(const std::string& key, const std::string& value);
    bool start_filament(const char** attributes);
    bool start_warning(const char** attributes);
    // The volume record the current element belongs to; nullptr (reported
    // with the texts given) when there is none.
    VolumeSettingsRecord* current_volume(const char* what_object, const char* what_part);
    // The volume a shape or text element belongs to: the open object's last;
    // nullptr (reported) when there is none.
    VolumeSettingsRecord* emboss_volume();
    bool report(std::string text);

    _ZNS_3MF_Importer& m_importer;
};

} // namespace Plyvex
