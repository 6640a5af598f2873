/*
 * Reads the entries that sit beside the model in a project archive: layer height profiles,
 * per-height settings, cut records, custom G-code and SVG texts. Each reader fetches the entry's
 * bytes under the importer's size cap, and the XML ones then walk a tree parsed from them. Results
 * go into importer maps, where the first record stored for an object id stays, or straight into
 * the model. Bad ids, bad profile lines and failed extractions are reported and skipped, while
 * malformed XML throws. Custom G-code needs an existing model; SVG texts are kept with or without
 * one.
 */
#include "engine/format/CustomGCodePlate.hpp"
#include "engine/format/ProjectImporter.hpp"
#include "engine/format/XmlPropertyTree.hpp"
#include "engine/model/Model.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/NumericLocaleGuard.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace Plyvex {

namespace {

// Gives one piece more than there are separators, so empty text yields one empty piece and "a;b;"
// yields three, the last empty. The callers count pieces to check a line's form and rely on this.
// The pieces are views into `text` and must not outlive it.
std::vector<std::string_view> side_file_split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// C atoi without its undefined overflow.
int32_t side_file_atoi(std::string_view text) {
    // strtoll needs a terminated string, which a view does not promise, hence the copy. It
    // saturates at the long long range and the clamp narrows the rest: "3000000000" gives
    // 2147483647. Text without a leading number gives 0.
    const long long value = std::strtoll(std::string(text).c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// The root `objects` element of a side file.
const XmlPropertyTree& side_file_objects(const XmlPropertyTree& root, const std::string& entry) {
    if (root.name != "objects")
        throw FileIOError("The root element of '" + entry + "' is <" + root.name +
                          ">, not <objects>");
    return root;
}

// The entry's bytes within the reader's size cap; nullopt after reporting
// `failure` with the reason.
std::optional<std::string> side_file_bytes(_ZNS_3MF_Importer& importer, ZipArchive& archive,
                                           const ZipEntryInfo& entry, const char* failure) {
    try {
        // Only FileIOError becomes a reported, skippable failure; another exception type passes
        // through to the caller.
        return zip_extract_to_memory(&archive, entry.index, importer.limits.config_entry_bytes);
    } catch (const FileIOError& error) {
        importer.add_error(std::string(failure) + ": " + error.what());
        return std::nullopt;
    }
}

// The XML tree of a side entry; nullopt for an empty entry or, reported, one
// that cannot be read. Malformed XML throws FileIOError. The caller holds the
// numeric locale for reading the tree's values.
std::optional<XmlPropertyTree> side_file_tree(_ZNS_3MF_Importer& importer, ZipArchive& archive,
                                              const ZipEntryInfo& entry, const char* failure) {
    // An empty entry counts as absent and is not reported; parsing it as XML would fail for want
    // of a root element.
    if (entry.uncompressed_size == 0)
        return std::nullopt;
    const std::optional<std::string> bytes = side_file_bytes(importer, archive, entry, failure);
    if (!bytes)
        return std::nullopt;
    return read_xml_property_tree(*bytes, entry.name, importer.limits.config_xml);
}

// The id of an `objects` child not yet in `known`; nullopt after reporting
// an id that is absent, not positive or repeated.
template <class Map>
std::optional<int32_t> side_file_new_object_id(_ZNS_3MF_Importer& importer,
                                               const XmlPropertyTree& object, const Map& known,
                                               const char* repeated) {
    // A missing id becomes -1 and so shares the report for ids that are not positive.
    const int32_t id = object.optional_attribute_int("id").value_or(-1);
    if (id <= 0) {
        importer.add_error("Found invalid object id");
        return std::nullopt;
    }
    // Only looks the id up. The caller inserts it once the record is complete, so an element that
    // was dropped does not block a later one with the same id.
    if (known.count(id) != 0) {
        importer.add_error(repeated);
        return std::nullopt;
    }
    return id;
}

} // namespace

// Takes one object per line, as in "x=5|0;0.2;10;0.2;20;0.3": the part after '=' is the object id,
// here 5, and the part after '|' the profile, here six values. A line that breaks this form is
// reported and skipped, and the lines after it are still read.
void _ZNS_3MF_Importer::_read_layer_heights_profile_from_archive(ZipArchive& archive,
                                                                 const ZipEntryInfo& entry) {
    if (entry.uncompressed_size == 0)
        return;
    const std::optional<std::string> text = side_file_bytes(
        *this, archive, entry, "Error while reading layer heights profile data to buffer");
    if (!text)
        return;
    // atof takes its decimal separator from the current locale, so the guard has to live until the
    // last value is read.
    NumericLocaleGuard locale_guard;
    std::string_view all(*text);
    // The newline that ends the last line would otherwise split off an empty line, and that would
    // be reported as bad object data.
    if (!all.empty() && all.back() == '\n')
        all.remove_suffix(1);
    for (const std::string_view line : side_file_split(all, '\n')) {
        const auto fail = [&](const char* why) {
            // Quotes at most 256 bytes of the line, as a profile line can be very long.
            add_error(std::string(why) + ": " + std::string(line.substr(0, 256)));
        };
        const std::vector<std::string_view> halves = side_file_split(line, '|');
        if (halves.size() != 2) {
            fail("Error while reading object data");
            continue;
        }
        const std::vector<std::string_view> id_pieces = side_file_split(halves[0], '=');
        if (id_pieces.size() != 2) {
            fail("Error while reading object id");
            continue;
        }
        const int32_t id = side_file_atoi(id_pieces[1]);
        // Also catches an id that is not a number, which side_file_atoi turns into 0.
        if (id == 0) {
            fail("Found invalid object id");
            continue;
        }
        if (layer_heights_profiles.count(id) != 0) {
            fail("Found duplicated layer heights profile");
            continue;
        }
        const std::vector<std::string_view> values = side_file_split(halves[1], ';');
        // The count must be even and above four: 5 and 7 values are refused, and 6 is the smallest
        // profile taken.
        if (values.size() <= 4 || values.size() % 2 != 0) {
            fail("Found invalid layer heights profile");
            continue;
        }
        // The map entry is created only after all checks, so a refused line leaves nothing behind
        // that would make a later line for the same id a duplicate.
        std::vector<double>& profile = layer_heights_profiles[id];
        profile.reserve(values.size());
        for (const std::string_view value : values)
            profile.push_back(std::atof(std::string(value).c_str()));
    }
}

// Walks object, range and option elements. The ranges of an object are gathered in a local map and
// stored under its id in one step. Option values go through set_from_text, which gets the caller's
// substitution log.
void _ZNS_3MF_Importer::_read_layer_config_ranges_from_archive(ZipArchive& archive,
                                                               const ZipEntryInfo& entry,
                                                               SubstitutionLog& substitutions) {
    // Taken before the tree is parsed and held to the end, because the heights and option values
    // are converted while walking it.
    NumericLocaleGuard locale_guard;
    const std::optional<XmlPropertyTree> tree = side_file_tree(
        *this, archive, entry, "Error while reading layer config ranges data to buffer");
    if (!tree)
        return;
    const XmlPropertyTree& root = *tree;
    for (const XmlPropertyTree& object : side_file_objects(root, entry.name).children) {
        const std::optional<int32_t> id = side_file_new_object_id(
            *this, object, layer_config_ranges, "Found duplicated layer config range");
        if (!id)
            continue;
        LayerConfigRanges ranges;
        for (const XmlPropertyTree& range : object.children) {
            if (range.name != "range")
                continue;
            const std::pair<double, double> heights{range.attribute_double("min_z"),
                                                    range.attribute_double("max_z")};
            ModelConfig fresh;
            for (const XmlPropertyTree& option : range.children)
                if (option.name == "option")
                    fresh.config.set_from_text(option.required_attribute("opt_key"), option.text,
                                               substitutions);
            // Ranges are keyed by their two heights, so a second range with equal heights lands on
            // the same slot and replaces the options of the first. touch() runs only when the
            // options differ; a range without options leaves a new slot untouched.
            ModelConfig& stored = ranges[heights];
            if (!(stored.config == fresh.config)) {
                stored.config = fresh.config;
                stored.touch();
            }
        }
        // An object without a range is not stored, so a later element with its id can still supply
        // some.
        if (!ranges.empty())
            layer_config_ranges.emplace(*id, std::move(ranges));
    }
}

void _ZNS_3MF_Importer::_read_cut_information_from_archive(ZipArchive& archive,
                                                           const ZipEntryInfo& entry) {
    NumericLocaleGuard locale_guard;
    const std::optional<XmlPropertyTree> tree =
        side_file_tree(*this, archive, entry, "Error while reading cut information data to buffer");
    if (!tree)
        return;
    const XmlPropertyTree& root = *tree;
    for (const XmlPropertyTree& object : side_file_objects(root, entry.name).children) {
        const std::optional<int32_t> id = side_file_new_object_id(*this, object, cut_information,
                                                                  "Found duplicated cut_object_id");
        if (!id)
            continue;
        CutInformationRecord record;
        for (const XmlPropertyTree& part : object.children) {
            if (part.name == "cut_id") {
                const uint64_t connectors = part.attribute_uint64("connectors_cnt");
                const uint64_t sum = part.attribute_uint64("check_sum");
                // The constructor takes the check sum before the connector count. A repeated
                // cut_id element replaces the earlier one, whereas the connectors of several
                // `connectors` elements add up.
                record.cut_id = CutObjectBase(part.attribute_uint64("id"), sum, connectors);
            } else if (part.name == "connectors") {
                for (const XmlPropertyTree& connector : part.children)
                    if (connector.name == "connector")
                        record.connectors.push_back({connector.attribute_int("volume_id"),
                                                     connector.attribute_int("type"),
                                                     connector.attribute_float("r_tolerance"),
                                                     connector.attribute_float("h_tolerance")});
            }
        }
        // Stored even when neither a cut_id nor a connector was found, so a second element with
        // this id is reported as a duplicate.
        cut_information.emplace(*id, std::move(record));
    }
}

void _ZNS_3MF_Importer::_read_custom_gcodes_from_archive(ZipArchive& archive,
                                                         const ZipEntryInfo& entry) {
    NumericLocaleGuard locale_guard;
    const std::optional<XmlPropertyTree> tree = side_file_tree(
        *this, archive, entry, "Error while reading custom Gcodes per height data to buffer");
    if (!tree)
        return;
    // Comes after the tree is read, so an empty or unreadable entry returns quietly even without a
    // model.
    if (!model)
        throw LogicError("The project reader has no model for the custom G-code of '" + entry.name +
                         "'");
    const XmlPropertyTree& root = *tree;
    // Another root is ignored rather than thrown on, and before the clear below, so the model
    // keeps the plates it has.
    if (root.name != "custom_gcodes_per_layer")
        return;
    model->custom_gcodes_per_plate.clear();
    bool has_plates = false;
    for (const XmlPropertyTree& plate : root.children) {
        if (plate.name != "plate")
            continue;
        // Set even for a plate that names no id. Such a plate is skipped, but it still rules out
        // reading the root as plate 1.
        has_plates = true;
        std::optional<int32_t> plate_id;
        for (const XmlPropertyTree& info : plate.children)
            if (info.name == "plate_info")
                plate_id = info.attribute_int("id");
        if (plate_id)
            read_custom_gcode_plate(*model, *plate_id, plate);
    }
    // Single-plate files hold the items directly.
    if (!has_plates)
        read_custom_gcode_plate(*model, 1, root);
}

// Stores the text under the entry's UTF-8 name and hands it to the volumes already in the model
// that refer to that path. A later entry of the same name replaces the stored text.
void _ZNS_3MF_Importer::_read_svg_shape_from_archive(ZipArchive& archive,
                                                     const ZipEntryInfo& entry) {
    std::optional<std::string> bytes =
        side_file_bytes(*this, archive, entry, "Error while reading svg shape for emboss");
    if (!bytes)
        return;
    // The map and the matching volumes share this one immutable string, so a drawing used by many
    // volumes is held in memory once.
    const auto text = std::make_shared<const std::string>(std::move(*bytes));
    const std::string name = entry_utf8_name(archive, entry);
    svg_texts[name] = text;
    if (!model)
        return;
    for (ModelObject* object : model->objects)
        for (ModelVolume* volume : object->volumes)
            if (volume->emboss_shape && volume->emboss_shape->svg_file &&
                volume->emboss_shape->svg_file->path_in_3mf == name)
                volume->emboss_shape->svg_file->file_data = text;
}

} // namespace Plyvex
