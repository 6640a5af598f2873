/*
 * Locates entries of a project archive by name and passes each to a handler that streams it into
 * an XML parser, parses it from one buffer or copies it into the backup folder. Exceptions from
 * extraction and parsing stop at the function that handles the entry, which turns them into an
 * error text and a false result. The relationships must be parsed before the split model files,
 * because they fill the path list that the parallel read walks. Each split file is parsed into
 * tables of its own, merged by one thread once all workers are done. Build items come after their
 * objects: an item resolves only against an object already in the merged table.
 */
#include "engine/format/ProjectImporter.hpp"

#include "engine/format/ModelXmlReader.hpp"
#include "engine/format/ProjectNames.hpp"
#include "engine/format/ProjectXmlText.hpp"
#include "engine/model/Model.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/NumericLocaleGuard.hpp"
#include "engine/utils/TextFiles.hpp"

#include "interfaces/scrivo/KVLog.h"

#include <tbb/parallel_for.h>

#include <cstring>
#include <filesystem>
#include <mutex>

namespace Plyvex {

namespace {

// The Info-ZIP Unicode Path field (id 0x7075) of a central extra field: the
// UTF-8 name, or nullopt when there is no valid field.
std::optional<std::string> unicode_path_of(const std::string& extra) {
    // Walks a chain of fields, each a two-byte id and a two-byte size, both little-endian,
    // followed by that many data bytes. Fewer than four bytes left cannot hold a header and end
    // the walk.
    size_t at = 0;
    while (at + 4 <= extra.size()) {
        // The step through uint8_t matters where char is signed: a byte such as 0x80 would
        // otherwise widen to 0xFFFFFF80 and spoil the combined value.
        const auto byte = [&](size_t i) { return uint32_t(uint8_t(extra[i])); };
        const uint32_t id = byte(at) | byte(at + 1) << 8;
        const size_t size = byte(at + 2) | byte(at + 3) << 8;
        const size_t data = at + 4;
        // A field claiming more bytes than remain makes the rest unreadable, so the search ends
        // without a name instead of reading past the end.
        if (data + size > extra.size())
            return std::nullopt;
        // The data holds a version byte, which must be 1, a four-byte CRC and then the name. A
        // size of 14 therefore means a 9-byte name, and a size below 5 has no room for the fixed
        // part.
        if (id == 0x7075 && size >= 5 && byte(data) == 1)
            return extra.substr(data + 5, size - 5);
        at = data + size;
    }
    return std::nullopt;
}

// The parse failure text of a parser stopped by a handler or a limit.
std::string parse_error_text(const ExpatParser& parser) {
    // A handler that stops the parser leaves no XML syntax error to quote, so a fixed text stands
    // in for it.
    if (parser.handler_stopped())
        return "Invalid 3MF format";
    return parser.error_text();
}

// Streams an entry through the parser; a failing parse throws FileIOError.
void stream_entry(ZipArchive& archive, const ZipEntryInfo& entry, ExpatParser& parser,
                  uint64_t limit) {
    // The parser sees the entry in pieces, so a large model is never held whole as text here. A
    // rejected piece throws out of the callback, which ends the extraction; both callers catch it.
    zip_extract_streamed(
        &archive, entry.index,
        [&](uint64_t, const char* data, size_t size, bool last) {
            if (!parser.feed(data, size, last))
                throw FileIOError(format_to_string("Error (%s) while parsing '%s' at line %lu",
                                                   parse_error_text(parser).c_str(),
                                                   entry.name.c_str(), parser.line())
                                      .substr(0, 1023));
            return true;
        },
        limit);
}

// The relationship rules: start part, split model files, thumbnails.
class RelationshipsReader final : public ExpatHandler {
public:
    explicit RelationshipsReader(_ZNS_3MF_Importer& importer) : m_importer(importer) {}

    // Returning true for unknown elements and types keeps the parse going, so unfamiliar
    // relationships are skipped and do not make the file fail.
    bool on_start(const char* name, const char** attributes) override {
        if (std::strcmp(name, "Relationship") != 0)
            return true;
        const std::string target = xml_attribute_text(attributes, -1, "Target");
        const std::string type = xml_attribute_text(attributes, -1, "Type");
        const auto starts = [&](const char* head) { return type.rfind(head, 0) == 0; };
        const auto ends = [&](std::string_view tail) {
            // The length test must come first: for a type shorter than the tail the subtraction
            // would wrap and compare would throw out_of_range.
            return type.size() >= tail.size() &&
                   type.compare(type.size() - tail.size(), tail.size(), tail.data(), tail.size()) ==
                       0;
        };
        if (starts(project_names::model_type_prefix) && ends("3dmodel")) {
            // Order decides the role: the first model target becomes the start part and each later
            // one a split file. The path is kept in the importer, so this also holds across
            // several relationships files: once a start part is known, the models of the next file
            // all count as split files.
            if (m_importer.start_part_path.empty())
                m_importer.start_part_path = target;
            else
                m_importer.sub_model_paths.push_back(target);
        } else if (starts(project_names::thumbnail_type_prefix) && ends("thumbnail")) {
            // Only targets ending in lower-case ".png" are taken; when several qualify, the last
            // one wins.
            if (target.size() >= 4 && target.compare(target.size() - 4, 4, ".png") == 0)
                m_importer.thumbnail_path = target;
        } else if (starts(project_names::own_type_prefix) && ends("cover-thumbnail-middle")) {
            m_importer.cover_middle_path = target;
        } else if (starts(project_names::own_type_prefix) && ends("cover-thumbnail-small")) {
            m_importer.cover_small_path = target;
        }
        return true;
    }
    bool on_end(const char*) override { return true; }
    void on_text(const char*, int) override {}

private:
    // Results are written straight into the importer, so whatever was read before a parse failure
    // stays there.
    _ZNS_3MF_Importer& m_importer;
};

} // namespace

std::vector<std::string> _ZNS_3MF_Importer::errors() {
    // The list is copied under its mutex, so the caller's copy is unaffected by errors added
    // later.
    std::lock_guard lock(error_list.mutex);
    return error_list.errors;
}

std::string _ZNS_3MF_Importer::entry_utf8_name(ZipArchive& archive, const ZipEntryInfo& entry) {
    // Bit 11 of the general purpose flags marks the stored name as UTF-8. Without it the Unicode
    // Path field is preferred, and the system code page is the last resort.
    if (entry.flags & (1u << 11))
        return entry.name;
    if (auto unicode = unicode_path_of(zip_entry_central_extra(&archive, entry.index, 1023)))
        return *unicode;
    return system_codepage_to_utf8(entry.name.c_str());
}

bool _ZNS_3MF_Importer::_find_and_process_archive_entry(ZipArchive& archive,
                                                        const std::string& name,
                                                        const EntryHandler& handler,
                                                        bool search_other_archives) {
    // Part paths in the XML start with "/" while entry names do not: "/3D/a.model" is looked up as
    // "3D/a.model".
    const std::string wanted = !name.empty() && name.front() == '/' ? name.substr(1) : name;
    std::optional<uint32_t> index = zip_locate_entry(&archive, wanted);
    // Second try for archives that store the name in the system code page.
    if (!index)
        index = zip_locate_entry(&archive, utf8_to_system_codepage(wanted.c_str()));
    ZipEntryInfo info;
    if (!index) {
        // The slow pass decodes every entry name in turn, so it runs only when both direct lookups
        // miss. It compares exactly, byte for byte.
        for (uint32_t i = 0; i < zip_entry_count(&archive) && !index; ++i)
            if (zip_entry_info(&archive, i, &info) && entry_utf8_name(archive, info) == wanted)
                index = i;
    }
    // Once the entry is found here, the handler's result is final: a failing handler does not send
    // the search on to the other archives.
    if (index && zip_entry_info(&archive, *index, &info))
        return handler(archive, info);
    if (search_other_archives) {
        // The backup file is tried before the origin project. Its path is joined without a
        // separator, from the name as passed in, so a leading "/" in the name serves as one.
        std::vector<std::string> others{backup_path + name};
        if (!origin_file.empty())
            others.push_back(origin_file);
        for (const std::string& other : others) {
            // The error_code overload turns an unreadable path into a plain "not a file" instead
            // of an exception.
            std::error_code ignored;
            if (!std::filesystem::is_regular_file(other, ignored))
                continue;
            ZipArchive second;
            if (!zip_reader_open(&second, other))
                continue;
            // Passing false limits the search to one level, otherwise each archive would open the
            // others again without end. A handler that fails on the backup file is called again
            // for the origin project, so it has to cope with a second run.
            const bool found = _find_and_process_archive_entry(second, name, handler, false);
            // The second archive closes before the result is returned, so a handler must finish
            // with it during the call.
            zip_reader_close(&second);
            if (found)
                return true;
        }
    }
    add_error(format_to_string("File %s not found from archive", name.c_str()).substr(0, 1023));
    return false;
}

bool _ZNS_3MF_Importer::_parse_model_from_archive(ZipArchive& archive, const ZipEntryInfo& entry) {
    if (entry.uncompressed_size == 0) {
        add_error("Found invalid size");
        return false;
    }
    NumericLocaleGuard locale_guard;
    try {
        ModelXmlReader reader(*this);
        ExpatParser parser(reader, limits.model_xml);
        stream_entry(archive, entry, parser, limits.model_entry_bytes);
    } catch (const std::exception& error) {
        add_error(error.what());
        return false;
    }
    return true;
}

bool _ZNS_3MF_Importer::_parse_xml_config_from_archive(ZipArchive& archive,
                                                       const ZipEntryInfo& entry,
                                                       ExpatHandler& handler) {
    // An empty entry, or one larger than a configuration may be, is refused
    // before anything is read.
    if (entry.uncompressed_size == 0 || entry.uncompressed_size > limits.config_entry_bytes) {
        add_error("Found invalid size");
        return false;
    }
    std::string bytes;
    try {
        // The limit is passed to the extraction as well, since the size tested above is only what
        // the archive declares.
        bytes = zip_extract_to_memory(&archive, entry.index, limits.config_entry_bytes);
    } catch (const std::exception& error) {
        add_error(std::string("Error while reading config data to buffer: ") + error.what());
        return false;
    }
    NumericLocaleGuard locale_guard;
    ExpatParser parser(handler, limits.config_xml);
    // The buffer holds the complete document, so it goes in as one final piece, and a document
    // that breaks off early is reported as an error.
    if (!parser.feed(bytes.data(), bytes.size(), true)) {
        const std::string why = parser.handler_stopped() ? "parsing aborted" : parser.error_text();
        add_error(format_to_string("Error (%s) while parsing xml file at line %lu", why.c_str(),
                                   parser.line())
                      .substr(0, 1023));
        return false;
    }
    return true;
}

bool _ZNS_3MF_Importer::_parse_relationships_from_archive(ZipArchive& archive,
                                                          const ZipEntryInfo& entry) {
    RelationshipsReader reader(*this);
    return _parse_xml_config_from_archive(archive, entry, reader);
}

void _ZNS_3MF_Importer::take_backup_bytes(const ZipEntryInfo& entry) {
    // Comparing with the remainder avoids a sum that could overflow for a huge declared size. With
    // a total of 100 and 90 used, an entry of 10 passes and one of 11 throws. Bytes are added only
    // after the test, which keeps the count within the total and the subtraction from wrapping.
    if (entry.uncompressed_size > limits.backup_total_bytes - backup_bytes)
        throw FileIOError("Refusing to extract the entry \"" + entry.name + "\": its " +
                          std::to_string(entry.uncompressed_size) +
                          " bytes would take the project's files in the backup folder past " +
                          std::to_string(limits.backup_total_bytes) + " bytes");
    backup_bytes += entry.uncompressed_size;
}

bool _ZNS_3MF_Importer::_extract_file_from_archive(ZipArchive& archive, const ZipEntryInfo& entry,
                                                   const std::string& name) {
    // An empty entry counts as success, but no file is created for it and nothing is taken from
    // the total.
    if (entry.uncompressed_size == 0)
        return true;
    try {
        // Thrown inside the try so that a missing folder is reported the same way as a failed
        // extraction.
        if (backup_path.empty())
            throw FileIOError("Refusing to extract the entry \"" + entry.name +
                              "\": there is no backup folder");
        // The bytes are taken before the copy starts, so an entry past the total writes nothing.
        // They are not given back if the extraction then fails.
        take_backup_bytes(entry);
        const std::filesystem::path target = zip_extract_below(
            &archive, entry.index, backup_path,
            name.empty() ? entry_utf8_name(archive, entry) : name, limits.config_entry_bytes);
        scrivo::KVLog::Instance().debug(
            "Plyvex::_ZNS_3MF_Importer::_extract_file_from_archive, extract  {} from 3mf {}",
            target.string(), entry.name);
    } catch (const std::exception& error) {
        add_error(std::string("Error while extract file to temp directory: ") + error.what());
        return false;
    }
    return true;
}

// Keeps a reference to the parent, which must outlive this object; errors and limits go through it
// while parsed objects stay in this object's own tables.
_ZNS_3MF_Importer::ObjectImporter::ObjectImporter(_ZNS_3MF_Importer& parent_importer,
                                                  std::string archive_file_name,
                                                  std::string model_path)
    : parent(parent_importer), archive_file(std::move(archive_file_name)),
      path(std::move(model_path)) {}

bool _ZNS_3MF_Importer::ObjectImporter::_extract_model_from_archive(ZipArchive& archive,
                                                                    const ZipEntryInfo& entry) {
    if (entry.uncompressed_size == 0) {
        // The part path is added to each text because many split files report into the same list
        // and the reason alone would not tell them apart.
        parent.add_error("Found invalid size for " + path);
        return false;
    }
    NumericLocaleGuard locale_guard;
    try {
        // The reader is bound to this object and not to the parent, so workers do not write to a
        // common object table.
        ModelXmlReader reader(*this);
        ExpatParser parser(reader, parent.limits.model_xml);
        stream_entry(archive, entry, parser, parent.limits.model_entry_bytes);
    } catch (const std::exception& error) {
        parent.add_error(std::string(error.what()) + " for " + path);
        return false;
    }
    return true;
}

bool _ZNS_3MF_Importer::ObjectImporter::extract_object_model() {
    ZipArchive archive;
    if (!zip_reader_open(&archive, archive_file)) {
        parent.add_error("Unable to open the zipfile " + archive_file);
        return false;
    }
    bool processed = false;
    // The handler uses the archive it is given, which in restore mode may be the backup file or
    // the origin project and not the one opened above.
    const bool read = parent._find_and_process_archive_entry(
        archive, path,
        [&](ZipArchive& opened, const ZipEntryInfo& entry) {
            processed = true;
            return _extract_model_from_archive(opened, entry);
        },
        parent.restore_mode);
    zip_reader_close(&archive);
    // Every failure names the part, after the reason the reader gave.
    if (!processed || !read) {
        parent.add_error("Archive does not contain a valid model for " + path);
        return false;
    }
    return true;
}

bool _ZNS_3MF_Importer::read_sub_models(const std::string& archive_file) {
    std::vector<std::unique_ptr<ObjectImporter>> importers;
    // All readers exist before the loop starts, so the vector does not change while workers index
    // it, and each index belongs to one worker.
    for (const std::string& path : sub_model_paths)
        importers.push_back(std::make_unique<ObjectImporter>(*this, archive_file, path));
    std::mutex flag_mutex;
    bool success = true;
    tbb::parallel_for(size_t(0), importers.size(), [&](size_t i) {
        const bool read = importers[i]->extract_object_model();
        // The lock covers only the shared flag; the reading itself runs unlocked. One failure does
        // not stop the others, so every broken file gets its own report.
        std::lock_guard lock(flag_mutex);
        success = success && read;
    });
    // Merged in file order: the same tables whatever the threads did.
    for (const auto& importer : importers) {
        // emplace keeps an entry that already exists, so an object from the main model, or from an
        // earlier split file, wins over a later one with the same key.
        for (auto& [key, object] : importer->current_objects)
            current_objects.emplace(key, std::move(object));
        // Colour groups are keyed by id alone, without a path: if two files both define group 5,
        // the first one merged is kept.
        for (const auto& [id, colour] : importer->colour_groups)
            colour_groups.emplace(id, colour);
    }
    // The merge has already happened by now, so after a failure the tables still hold whatever
    // could be read.
    if (!success)
        scrivo::KVLog::Instance().error("Plyvex::_ZNS_3MF_Importer, loading sub-objects error");
    return success;
}

bool _ZNS_3MF_Importer::_add_instance_for_build_item(const std::string& path, int32_t object_id,
                                                     const Transform3d& transform, bool printable) {
    const ObjectKey key{path, object_id};
    // The path is part of the key, since ids repeat between model files: id 1 in one split file is
    // a different object from id 1 in another.
    const auto parsed = current_objects.find(key);
    if (parsed == current_objects.end()) {
        add_error("can not find object id " + std::to_string(object_id) + " to builditem");
        return false;
    }
    ModelObject* object = nullptr;
    // Build items naming the same object share one model object: two items for one key give one
    // object with two instances. `model` must be set before the first item arrives.
    if (const auto known = object_index_by_key.find(key); known != object_index_by_key.end()) {
        object = model->objects[size_t(known->second)];
    } else {
        // The index is taken before the object is added, so it is the position the new object gets
        // at the end of the list: with three objects present, the new one has index 3.
        const int32_t index = int32_t(model->objects.size());
        object = model->add_object();
        if (!object) {
            add_error("Unable to create object for builditem, id " + std::to_string(object_id));
            return false;
        }
        object_index_by_key[key] = index;
        parsed->second.model_object_index = index;
        parsed->second.model_object = object;
        // The backup id is restored only for projects of the own family whose object UUID ends in
        // the expected tail; the length test keeps the subtraction from wrapping. This runs once
        // per object, when its first item creates it.
        if (is_own_family &&
            parsed->second.uuid.size() >= std::strlen(project_names::object_uuid_tail) &&
            parsed->second.uuid.compare(parsed->second.uuid.size() -
                                            std::strlen(project_names::object_uuid_tail),
                                        std::string::npos, project_names::object_uuid_tail) == 0) {
            char* end = nullptr;
            // Base 16 parsing stops at the first character that is not a hex digit, so a UUID
            // beginning "0000002a-" gives 42.
            const unsigned long number = std::strtoul(parsed->second.uuid.c_str(), &end, 16);
            // If no digit was read, `end` still points at the start, and the object keeps the id
            // it has instead of being given 0.
            if (end != parsed->second.uuid.c_str())
                model->set_backup_id_of_object(*object, int32_t(uint32_t(number)));
        }
    }
    ModelInstance* instance = object->add_instance();
    if (!instance) {
        add_error("error when add object instance for id " + std::to_string(object_id));
        return false;
    }
    instance->printable = printable;
    // The transform is only stored beside the instance here, not applied to it. The list holds
    // plain pointers, so the instances must stay alive as long as it is used.
    instances.emplace_back(instance, transform);
    return true;
}

} // namespace Plyvex
