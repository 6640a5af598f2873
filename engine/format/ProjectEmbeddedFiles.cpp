/*
 * Pulls the configuration, the embedded presets and the attachments out of a project archive.
 * Settings entries are first streamed into an anonymous memory file, which the configuration
 * loader opens by path and which is closed when the extracting method returns. Attachments skip
 * that step and are written below the model's auxiliary folder. Each method returns at once for an
 * entry of size zero and turns a FileIOError raised during extraction into a text in the reader's
 * error list.
 */
#include "engine/config/loaders/ConfigFileCheck.hpp"
#include "engine/format/ProjectImporter.hpp"
#include "engine/model/Model.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/Semver.hpp"

#include "interfaces/scrivo/KVLog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/mman.h>
#include <unistd.h>

namespace Plyvex {

namespace {

// Loops because write() may take fewer bytes than asked: with 10 bytes to go and 4 written, the
// next round starts at data + 4 with 6 left. A size of zero succeeds without a call.
bool embedded_write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        // A signal that interrupts the call before any byte is written is no failure, so the same
        // range is tried again.
        if (written < 0 && errno == EINTR)
            continue;
        // A result of zero counts as failure too, since a retry that makes no progress could loop
        // forever.
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// An entry's bytes in an anonymous file that only this process holds: no
// name in any folder, so no other user can read it or swap it before the
// configuration loader reads it through the descriptor's own path.
class EmbeddedTempFile {
public:
    // Either leaves a filled file and a usable path or throws. The destructor does not run for an
    // object whose constructor threw, so each failure after the descriptor is opened closes it
    // here.
    EmbeddedTempFile(ZipArchive& archive, const ZipEntryInfo& entry, uint64_t limit)
        : m_fd(::memfd_create("project_entry", MFD_CLOEXEC)) {
        if (m_fd < 0)
            throw FileIOError("Cannot hold the entry \"" + entry.name +
                              "\" in an anonymous file: " + std::strerror(errno));
        bool written = true;
        try {
            zip_extract_streamed(
                &archive, entry.index,
                [&](uint64_t, const char* data, size_t size, bool) {
                    // The outcome is kept in a local as well as returned, so that a failed write
                    // can be told apart from errors the extraction throws itself.
                    written = embedded_write_all(m_fd, data, size);
                    return written;
                },
                limit);
        } catch (...) {
            ::close(m_fd);
            throw;
        }
        if (!written) {
            ::close(m_fd);
            throw FileIOError("Cannot write the entry \"" + entry.name +
                              "\" to an anonymous file: " + std::strerror(errno));
        }
        // Opening this path on Linux gives a new file offset at zero, so the loader reads from the
        // start although m_fd stands at the end. The path works only while m_fd is open, so this
        // object must outlive the load.
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    // A copy would close the same descriptor twice. Deleting the copy also leaves the class
    // without a move, which is why the callers build it in place with optional::emplace.
    EmbeddedTempFile(const EmbeddedTempFile&) = delete;
    EmbeddedTempFile& operator=(const EmbeddedTempFile&) = delete;
    ~EmbeddedTempFile() { ::close(m_fd); }
    const std::string& path() const { return m_path; }

private:
    int m_fd;
    std::string m_path;
};

// The version a preset's "version" text names; nullopt when it does not parse.
std::optional<SemverRecord> embedded_preset_version(const std::string& text) {
    SemverRecord version;
    // On failure the record is released here; on success it passes to the caller with whatever it
    // holds.
    if (semantic_version_parse(text.c_str(), &version) != 0) {
        semver_release(version);
        return std::nullopt;
    }
    return version;
}

// The preset's name from its settings; nullopt when the option is missing
// or of another kind.
std::optional<std::string> embedded_preset_name(const DynamicPrintConfig& config, int32_t type) {
    // Process and machine presets keep their name in a single string, while the filament option is
    // a list whose first entry is taken. An empty list counts as no name. Other types would fall
    // through to the filament branch, so the caller rejects them first.
    if (type == ptProcess || type == ptMachine) {
        const auto* option = config.option<ConfigOptionString>(
            type == ptProcess ? "print_settings_id" : "printer_settings_id");
        if (option)
            return option->value;
        return std::nullopt;
    }
    const auto* names = config.option<ConfigOptionStrings>("filament_settings_id");
    if (names && !names->values.empty())
        return names->values.front();
    return std::nullopt;
}

} // namespace

void _ZNS_3MF_Importer::_extract_project_config_from_archive(ZipArchive& archive,
                                                             const ZipEntryInfo& entry,
                                                             DynamicPrintConfig& config,
                                                             SubstitutionLog& substitutions,
                                                             Model&) {
    if (entry.uncompressed_size == 0)
        return;
    std::optional<EmbeddedTempFile> file;
    try {
        // The smaller of the two limits applies, so neither the reader's own bound nor the
        // configuration file bound can be exceeded.
        file.emplace(archive, entry,
                     std::min<uint64_t>(limits.config_entry_bytes, config_file_max_bytes));
    } catch (const FileIOError& error) {
        add_error(std::string("Error while extract project config file to file: ") + error.what());
        return;
    }
    std::map<std::string, std::string> key_values;
    std::string reason;
    // Zero means success; otherwise the loader's reason goes to the error list. The substitutions
    // are collected in the caller's log, and the key values are dropped after the load.
    if (config.load_from_json(file->path(), substitutions, true, key_values, reason) == 0)
        scrivo::KVLog::Instance().debug("Plyvex::_ZNS_3MF_Importer::_extract_project_config_from_"
                                        "archive, load project config file successfully from {}",
                                        entry.name);
    else
        add_error("Error load config from json:" + reason);
}

void _ZNS_3MF_Importer::_extract_project_embedded_presets_from_archive(
    ZipArchive& archive, const ZipEntryInfo& entry,
    std::vector<std::unique_ptr<PresetRecord>>& presets, Model&, int32_t type, bool json) {
    if (entry.uncompressed_size == 0)
        return;
    auto& log = scrivo::KVLog::Instance();
    const char* const method =
        "Plyvex::_ZNS_3MF_Importer::_extract_project_embedded_presets_from_archive";
    if (type != ptProcess && type != ptFilament && type != ptMachine) {
        log.warn("{}, invalid type  {} from file {}", method, preset_type_name(type), entry.name);
        return;
    }
    std::optional<EmbeddedTempFile> file;
    try {
        file.emplace(archive, entry,
                     std::min<uint64_t>(limits.config_entry_bytes, config_file_max_bytes));
    } catch (const FileIOError& error) {
        add_error(std::string("Error while extract auxiliary file to file: ") + error.what());
        return;
    }
    DynamicPrintConfig config;
    std::map<std::string, std::string> key_values;
    std::string reason;
    // Only the JSON loader receives `reason` and `key_values`, so for an INI entry both stay
    // empty: the check below passes, and the version comes from the project file.
    std::vector<ValueSubstitution> substitutions =
        json ? config.load_from_json(file->path(), SubstitutionRule::Enable, key_values, reason)
             : config.load_from_ini(file->path(), SubstitutionRule::Enable);
    if (!reason.empty()) {
        log.warn("{}, load project embedded config from  {} failed: {}", method, entry.name,
                 reason);
        return;
    }
    // Taken as a copy before the configuration is moved into the preset. A preset without a name
    // is skipped with a warning and adds nothing to the error list.
    const std::optional<std::string> name = embedded_preset_name(config, type);
    if (!name) {
        log.warn("{}, can not found {} from  {}", method,
                 type == ptProcess    ? "print_settings_id"
                 : type == ptFilament ? "filament_settings_id"
                                      : "printer_settings_id",
                 entry.name);
        return;
    }
    auto preset = std::make_unique<PresetRecord>(type, *name, false);
    // The temporary copy is gone after the load: the preset names its entry.
    preset->file = entry.name;
    preset->config = std::move(config);
    preset->flags[0] = true;
    preset->flags[3] = false;
    preset->flags[5] = true;
    preset->project_embedded = true;
    const auto version = key_values.find("version");
    if (version != key_values.end())
        preset->version = embedded_preset_version(version->second);
    // Covers a missing version as well as one that does not parse. If the project's version does
    // not parse either, the preset stays without one.
    if (!preset->version && !file_version.empty())
        preset->version = embedded_preset_version(file_version);
    // The substitution log is created only when the loader replaced something, so its presence
    // tells that values were changed.
    if (!substitutions.empty()) {
        preset->loading_substitutions = std::make_unique<SubstitutionLog>();
        preset->loading_substitutions->rule = SubstitutionRule::Enable;
        preset->loading_substitutions->substitutions = std::move(substitutions);
    }
    log.debug("{}, create one project embedded preset: {} from {}, type {}", method, *name,
              entry.name, preset_type_name(type));
    presets.push_back(std::move(preset));
}

void _ZNS_3MF_Importer::_extract_auxiliary_file_from_archive(ZipArchive& archive,
                                                             const ZipEntryInfo& entry,
                                                             const std::string& matched,
                                                             Model& model) {
    if (entry.uncompressed_size == 0)
        return;
    // One decoded name decides both whether the entry is an attachment and
    // where it goes.
    const std::string name = matched.empty() ? entry_utf8_name(archive, entry) : matched;
    constexpr std::string_view folder_name = "Auxiliaries/";
    // Finds the first occurrence anywhere in the name, and what follows it becomes the path below
    // the folder. "Auxiliaries/pics/a.png" gives "pics/a.png", and so does the same name behind
    // another leading folder.
    const size_t found = name.find(folder_name);
    if (found == std::string::npos)
        return;
    const std::string rest = name.substr(found + folder_name.size());
    try {
        const std::string folder = model.get_auxiliary_folder();
        if (folder.empty())
            throw FileIOError("Refusing to extract the entry \"" + entry.name +
                              "\": there is no backup folder");
        // Runs before extraction, so if it throws a FileIOError, nothing of this entry has been
        // written.
        take_backup_bytes(entry);
        const std::filesystem::path target =
            zip_extract_below(&archive, entry.index, folder, rest, limits.config_entry_bytes);
        scrivo::KVLog::Instance().debug(
            "Plyvex::_ZNS_3MF_Importer::_extract_auxiliary_file_from_archive, extract  {} from "
            "3mf {}",
            target.string(), entry.name);
    } catch (const FileIOError& error) {
        add_error(std::string("Error while extract auxiliary file to file: ") + error.what());
    }
}

} // namespace Plyvex
