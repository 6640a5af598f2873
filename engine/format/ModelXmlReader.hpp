#pragma once

// The element rules of a project model file, for the main model file (build
// items, metadata, end-of-model pass) and for a split object file (its own
// path on every component, no build items).

#include "engine/format/ExpatParser.hpp"
#include "engine/format/ProjectImporter.hpp"

#include <memory>
#include <string>

namespace Plyvex {

class ModelXmlReader final : public ExpatHandler {
public:
    // Main model file: objects go to the importer's tables.
    explicit ModelXmlReader(_ZNS_3MF_Importer& importer);
    // Split object file: objects go to the object importer's tables.
    explicit ModelXmlReader(_ZNS_3MF_Importer::ObjectImporter& object_importer);

    bool on_start(const char* name, const char** attributes) override;
    bool on_end(const char* name) override;
    void on_text(const char* text, int length) override;

private:
    bool start_object(const char** attributes);
    bool end_object();
    bool end_split_object();
    bool start_item(const char** attributes);
    void end_metadata();
    bool end_of_model();
    void report(std::string text);

    _ZNS_3MF_Importer& m_importer;
    _ZNS_3MF_Importer::ObjectImporter* m_split = nullptr;
    ParsedObjects& m_objects;
    std::map<int32_t, std::string>& m_colour_groups;
    float m_unit_factor = 1.f;
    int32_t m_colour_group_id = -1;
    std::unique_ptr<ParsedObject> m_current;
    std::string m_metadata_name;
    std::string m_metadata_value;
    bool m_in_metadata = false;
};

} // namespace Plyvex
