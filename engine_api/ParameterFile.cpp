/*
 * Builds the text of the parameter record in memory and then writes it to disk in one go. Each
 * JSON object is first gathered as a list of members, a key paired with a closure that writes the
 * value; write_object sorts the list and runs the closures, which nest for model objects and their
 * volumes. Option values go in as their serialised text, transforms as aligned matrix text.
 * Several closures hold pointers or references to the model or to local lists, so they must run
 * while those are still alive, as they do here within the same call.
 */
#include "engine_api/ParameterFile.hpp"

#include "engine/config/tables/CredentialOptions.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/utils/TextFiles.hpp"

#include <scrivo/KVLog.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace stratum {

namespace {

using JsonWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;
// One member of an object: its key and what writes its value.
using JsonMember = std::pair<std::string, std::function<void(JsonWriter&)>>;

// The length is passed explicitly, so a NUL inside the text does not cut it short. Keys go through
// here as well as values, since the writer takes a member's name as a plain string event.
void write_text(JsonWriter& writer, const std::string& text) {
    const std::string clean = Plyvex::replace_invalid_utf8(text);
    writer.String(clean.data(), rapidjson::SizeType(clean.size()));
}

// Takes the list by value because it sorts it; a caller's list stays as it was. The order is by
// bytes, not by number: with eleven objects the keys come out as "0", "1", "10", "2" and so on.
void write_object(JsonWriter& writer, std::vector<JsonMember> members) {
    std::sort(members.begin(), members.end(),
              [](const JsonMember& a, const JsonMember& b) { return a.first < b.first; });
    writer.StartObject();
    for (const auto& [key, value] : members) {
        write_text(writer, key);
        value(writer);
    }
    writer.EndObject();
}

// The options the option table defines, as their serialised texts.
void add_config_members(const Plyvex::DynamicPrintConfig& config,
                        std::vector<JsonMember>& members) {
    const auto& definitions = Plyvex::print_config_def().options;
    for (const auto& [key, option] : config.options()) {
        // Null options and keys the option table does not define are left out of the record
        // without a log line.
        if (!option || definitions.find(key) == definitions.end())
            continue;
        std::string text = option->serialize();
        // The file may end up in a support bundle: the print host's secrets stay out.
        if (Plyvex::is_credential_option(key) && !text.empty())
            text = "<redacted>";
        // The closure owns its text, so the member stays valid independently of the configuration
        // it was read from.
        members.emplace_back(
            key, [text = std::move(text)](JsonWriter& writer) { write_text(writer, text); });
    }
}

// Rows on separate lines, numbers fixed with 8 decimals, all right-aligned to
// the widest of the matrix.
std::string matrix_text(const Plyvex::Transform3d& transform) {
    const auto& matrix = transform.matrix();
    // Cells are stored row by row: row 1, column 2 is cell 1 * 4 + 2 = 6. All are formatted before
    // any is joined, because the padding depends on the widest one.
    std::array<std::string, 16> cells;
    size_t width = 0;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            std::ostringstream cell;
            // The classic locale keeps the decimal point a '.' and adds no digit grouping,
            // whatever the global locale is.
            cell.imbue(std::locale::classic());
            cell << std::fixed << std::setprecision(8) << matrix(row, column);
            cells[size_t(row * 4 + column)] = cell.str();
            width = std::max(width, cells[size_t(row * 4 + column)].size());
        }
    std::string text;
    for (int row = 0; row < 4; ++row) {
        if (row > 0)
            text += '\n';
        for (int column = 0; column < 4; ++column) {
            if (column > 0)
                text += ' ';
            const std::string& cell = cells[size_t(row * 4 + column)];
            // The subtraction cannot wrap, as width is the maximum over these same cells. If the
            // widest is "-12.50000000" (12 characters), "1.00000000" (10) gets 2 spaces in front.
            text.append(width - cell.size(), ' ');
            text += cell;
        }
    }
    return text;
}

JsonMember text_member(std::string key, std::string text) {
    return {std::move(key),
            [text = std::move(text)](JsonWriter& writer) { write_text(writer, text); }};
}

// Settings, instance transforms and volumes share one JSON object. Instance i is keyed "0trans",
// "1trans" and so on, volume i by its bare index, so after sorting "0" comes directly before
// "0trans".
void write_model_object(JsonWriter& writer, const Plyvex::ModelObject& object) {
    std::vector<JsonMember> members;
    add_config_members(object.config.config, members);
    for (size_t i = 0; i < object.instances.size(); ++i)
        members.push_back(text_member(std::to_string(i) + "trans",
                                      matrix_text(object.instances[i]->get_matrix())));
    for (size_t i = 0; i < object.volumes.size(); ++i) {
        const Plyvex::ModelVolume* volume = object.volumes[i];
        // Only the pointer is captured; the volume's settings are collected when write_object
        // below runs the closure, before this function returns.
        members.emplace_back(std::to_string(i), [volume](JsonWriter& writer) {
            std::vector<JsonMember> volume_members;
            add_config_members(volume->config.config, volume_members);
            volume_members.push_back(text_member("transform", matrix_text(volume->get_matrix())));
            write_object(writer, std::move(volume_members));
        });
    }
    write_object(writer, std::move(members));
}

} // namespace

std::string parameter_file_text(const Plyvex::Model& model,
                                const Plyvex::DynamicPrintConfig& config) {
    std::vector<JsonMember> global;
    add_config_members(config, global);
    std::vector<JsonMember> objects;
    for (size_t i = 0; i < model.objects.size(); ++i) {
        const Plyvex::ModelObject* object = model.objects[i];
        objects.emplace_back(std::to_string(i),
                             [object](JsonWriter& writer) { write_model_object(writer, *object); });
    }

    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.SetIndent(' ', 4);
    std::vector<JsonMember> root;
    // Capturing the lists by reference is fine because the root is written before they go out of
    // scope.
    root.emplace_back("global", [&global](JsonWriter& out) { write_object(out, global); });
    root.emplace_back("model", [&objects](JsonWriter& out) { write_object(out, objects); });
    write_object(writer, std::move(root));
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

void write_parameter_file(const std::string& path, const Plyvex::Model& model,
                          const Plyvex::DynamicPrintConfig& config) {
    // The text is complete before the file is opened, so an exception while building it leaves an
    // older file untouched.
    const std::string text = parameter_file_text(model, config);
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and
    // O_CLOEXEC keeps the descriptor from programs started by exec. The mode given here applies
    // only to a newly created file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        scrivo::KVLog::Instance().warn("The parameter file {} was not written: {}", path,
                                       std::strerror(errno));
        return;
    }
    // An older file keeps its mode through O_TRUNC.
    bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    // write may take fewer bytes than offered, so the loop goes on from `done`. An interrupted
    // call is retried; a result of 0 counts as failure, which keeps the loop from spinning. If the
    // mode could not be set, no text is written at all.
    for (size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written)
            done += size_t(n);
    }
    // close comes first in the condition so that the descriptor is released even after a failed
    // write; it can also report a write error that surfaced late.
    if (::close(fd) != 0 || !written)
        scrivo::KVLog::Instance().warn("The parameter file {} was not written completely.", path);
}

} // namespace stratum
