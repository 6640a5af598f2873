/*
 * Writes a complete G-code file around the layers' moves. write_gcode first clears the composer's
 * state from an earlier export and loads the print's settings, then sends the text blocks to the
 * stream in file order, with the executable block between the header parts and the closing
 * statistics. The helpers above it each build one block or value from the print. Whether the
 * printer is a vendor printer decides the layout: its settings, previews and time placeholder come
 * before the moves, while for other printers the settings and the time placeholder follow them.
 */
#include "engine/config/tables/CredentialOptions.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine/gcode/ExportAnalyser.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeOutputStream.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/ObjectLabels.hpp"
#include "engine/gcode/PlateTemperatures.hpp"
#include "engine/gcode/ThumbnailBlocks.hpp"
#include "engine/geometry/BoundingBox3.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportFlow.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/NumberText.hpp"
#include "engine/utils/ProductVersion.hpp"

#include <algorithm>
#include <ctime>

namespace Plyvex {

namespace {

std::string tag_line(ReservedTag tag) {
    return ";" + std::string(GCodeProcessor::tag_text(tag)) + "\n";
}

std::string fixed(double value, int decimals) {
    return float_to_string_decimal_point(value, decimals);
}

// Distinct heights, neighbours closer than 1e-4 mm counted once.
int count_heights(std::vector<double>& heights) {
    // Sorting comes first because both unique and the gap test below compare neighbours only. The
    // caller's vector is left sorted and thinned.
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    int count = int(heights.size());
    // Each height is compared with the one before it, not with the start of its group. From 0.2,
    // 0.2, 0.20005, 0.4 three distinct values remain, one gap is below 1e-4, and the count is 2.
    // An empty list gives 0.
    for (size_t i = 1; i < heights.size(); ++i)
        if (heights[i] - heights[i - 1] < 1e-4)
            --count;
    return count;
}

// Only layers that print: the file writes no layer change where nothing prints (the tip of
// a cone, a support layer left empty).
void collect_heights(const PrintObject& object, std::vector<double>& heights) {
    for (const Layer* layer : object.layers())
        if (layer->has_extrusions())
            heights.push_back(layer->print_z);
    for (const SupportLayer* layer : object.support_layers())
        if (layer->has_extrusions())
            heights.push_back(layer->print_z);
}

std::string generated_line() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[64];
    // strftime returns the length without the terminator, or 0 when the text does not fit, so the
    // string is built from that length.
    const size_t length = std::strftime(when, sizeof when, "%Y-%m-%d at %T", &local);
    return std::string(when, length);
}

// Joins the bounding boxes of all instances; an instance whose box is undefined adds nothing.
std::string bounds_block(const Print& print) {
    BoundingBox3d box;
    bool any = false;
    for (const PrintObject* object : print.objects())
        for (const PrintInstance& instance : object->instances()) {
            const BoundingBox3d b = instance.bounding_box();
            if (!b.defined)
                continue;
            // The first defined box is copied, not merged, so the corners of the
            // default-constructed box never enter the result.
            if (!any)
                box = b;
            else
                box.include(b);
            any = true;
        }
    return "; MINX = " + fixed(box.min.x(), 2) + "\n; MINY = " + fixed(box.min.y(), 2) +
           "\n; MINZ = " + fixed(box.min.z(), 2) + "\n; MAXX = " + fixed(box.max.x(), 2) +
           "\n; MAXY = " + fixed(box.max.y(), 2) + "\n; MAXZ = " + fixed(box.max.z(), 2) + "\n\n";
}

// All widths are computed for the first object at its layer height, five lines for each region.
// The support and first-layer lines follow only when they apply.
std::string line_widths_block(const Print& print) {
    std::string text;
    // Without objects there is nothing to compute a flow from; the empty line that closes the
    // block is still written.
    if (print.objects().empty())
        return "\n";
    const PrintObject& first = *print.objects().front();
    const double height = first.config().layer_height.value;
    const auto width_line = [&](const char* what, double width) {
        text += std::string("; ") + what + " extrusion width = " + fixed(width, 2) + "mm\n";
    };
    for (const PrintRegion* region : print.regions()) {
        width_line("external perimeters",
                   region->flow(first, LineRole::OuterWall, height, false).width());
        width_line("perimeters", region->flow(first, LineRole::InnerWall, height, false).width());
        width_line("infill", region->flow(first, LineRole::SparseInfill, height, false).width());
        width_line("solid infill",
                   region->flow(first, LineRole::InternalSolidInfill, height, false).width());
        width_line("top infill", region->flow(first, LineRole::TopSurface, height, false).width());
    }
    if (print_has_support_material(print))
        width_line("support material", make_support_flow(first, 0.f).width());
    // The first-layer width is listed only when one is set above 0. The region list is tested too,
    // since front() needs an element.
    if (print.config().initial_layer_line_width.value > 0 && !print.regions().empty()) {
        width_line("first layer", print.regions()
                                      .front()
                                      ->flow(first, LineRole::InnerWall,
                                             print.config().initial_layer_print_height.value, true)
                                      .width());
    }
    return text + "\n";
}

int first_nozzle_temperature(const PrintConfig& config) {
    const std::vector<int32_t>& t = config.nozzle_temperature_initial_layer.values;
    return t.empty() ? 0 : t.front();
}

} // namespace

// Printed layer by layer, objects share heights, so all heights are pooled and counted once.
// Printed object by object, each instance goes through its own layers. Two objects of 10 and 15
// layers, all 0.2 mm high, give 15 in the first case; with 2 and 1 instances they give 10 * 2 + 15
// = 35 in the second.
int total_layer_count(const Print& print) {
    std::vector<double> heights;
    if (print.config().print_sequence.value != psByObject) {
        for (const PrintObject* object : print.objects())
            collect_heights(*object, heights);
        return count_heights(heights);
    }
    int total = 0;
    for (const PrintObject* object : print.objects()) {
        // collect_heights appends, so the previous object's heights must go first or they would be
        // counted again.
        heights.clear();
        collect_heights(*object, heights);
        total += count_heights(heights) * int(object->instances().size());
    }
    return total;
}

// Appends one "; key = value" line for each option of the full config, leaving out the skipped
// keys and options that are nil. The caller writes the block's start and end markers.
void append_full_config(const Print& print, std::string& text) {
    const DynamicPrintConfig& full = print.full_print_config();
    // This list has to be sorted: it is searched with a binary search below, which could miss keys
    // in an unsorted one.
    const std::vector<std::string>& retract_keys = print_config_def().per_extruder_retract_keys();
    for (const std::string& key : full.keys()) {
        // Print host addresses and credentials never leave the machine inside G-code.
        if (is_credential_option(key) || key == "compatible_printers" || key == "compatible_prints")
            continue;
        const ConfigOption* option = full.get_option(key);
        if (!option || option->is_nil())
            continue;
        // The tower position is a list with one entry per plate, and only the current plate's
        // entry is written. With values 165 and 200, plate index 1 gives 200, while index 3 lies
        // past the end and takes the first, 165. A negative index counts as 0. An empty list or
        // another option type falls through to the plain line at the end.
        if (key == "wipe_tower_x" || key == "wipe_tower_y") {
            if (const auto* list = dynamic_cast<const ConfigOptionFloats*>(option);
                list && !list->values.empty()) {
                const size_t plate = size_t(std::max(print.plate_index(), 0));
                const double value =
                    plate < list->values.size() ? list->values[plate] : list->values.front();
                text += "; " + key + " = " + fixed(value, 3) + "\n";
                continue;
            }
        }
        // The printer's retraction settings as the print resolved them over the filament's
        // overrides: the values the G-code was written with.
        if (std::binary_search(retract_keys.begin(), retract_keys.end(), key))
            if (const ConfigOption* used = print.config().get_option(key)) {
                text += "; " + key + " = " + used->serialize() + "\n";
                continue;
            }
        text += "; " + key + " = " + option->serialize() + "\n";
    }
}

void GCodeComposer::write_gcode(Print& print, GCodeOutputStream& stream,
                                const ThumbnailsCallback& thumbnails) {
    const PrintConfig& pc = print.config();
    const bool vendor = print.is_vendor_printer();
    const GCodeFlavor flavor = pc.gcode_flavor.value;
    // The silent estimate needs both one of the two Marlin flavors and silent mode switched on.
    silent_estimator_enabled =
        (flavor == gcfMarlinLegacy || flavor == gcfMarlinFirmware) && pc.silent_mode.value;
    writer.mirel_printer = vendor;
    vendor_printer = vendor;
    calibration_overrides = DynamicConfig();
    last_height = current_print_z = max_layer_z = 0;
    overhang_fan_on = support_interface_fan_on = false;
    // The layer pipeline makes the post-processors only where these pointers are null. One left
    // from an earlier export would go on with its old settings and its held-back state.
    spiral_smoother.reset();
    pressure_equalizer.reset();
    cooling_buffer.reset();
    fan_shifter.reset();
    writer.mirel_model_name = pc.printer_model.value.find("Mirel") != std::string::npos;
    // The qualified name is needed because the member of the same name hides the free function.
    // The count is used by the vendor previews and by the totals at the end.
    total_layer_count = Plyvex::total_layer_count(print);

    print.raise_if_canceled();
    cooling_markers_enabled = true;
    writer.configure_from_print(pc);
    // The full config goes in first and the resolved retraction keys over it; in the other order
    // the unresolved values would win.
    config.apply_all(print.full_print_config(), true);
    applied_region = nullptr;
    // The print resolved the filament's retraction overrides over the printer's settings:
    // the paths are planned with the values the writer writes.
    config.apply_listed_keys(pc, print_config_def().per_extruder_retract_keys());
    // Expresses the resolution in units of 1e-6, so 0.012 becomes 12000.
    scaled_resolution = pc.resolution.value / 1e-6;
    // The limits are set up from the composer's own config, so this has to follow the two apply
    // calls above.
    if (pc.acceleration_limit_mess_enable.value || pc.speed_limit_to_height_enable.value)
        motion_limits.configure(config);
    // write_layer_output tests the same two conditions before it reads the graph, so the graph is
    // parsed whenever it is needed. Change both places together.
    if (pc.material_flow_dependent_temperature.value && !print.is_multi_colour())
        flow_temperature_graph.parse(pc.material_flow_temp_graph.value);
    bool fell_back = false;
    // Called only for the fallback flag, which decides on the log line; the temperatures it
    // returns are not used here.
    plate_temperatures(pc, true, &fell_back);
    if (fell_back)
        LogLine() << "The bed type " << bed_type_name(pc)
                  << " has no plate temperatures; those of the Cool Plate are used";

    print.raise_if_canceled();
    spiral_smoothing = pc.spiral_mode.value;
    // A slope of 0 turns the equalizer off, and the role markers with it.
    pressure_equalizing = pc.max_volumetric_extrusion_rate_slope.value > 0;
    role_markers_enabled = pressure_equalizing;
    small_area_compensation = !pc.small_area_infill_flow_compensation_model.values.empty();
    // Dropped even when compensation is off, so none survives from an earlier export. The new one
    // takes the writer's config and therefore has to come after configure_from_print.
    flow_compensator.reset();
    if (small_area_compensation)
        flow_compensator.emplace(writer.config());
    const GCodeThumbnailsFormat format = pc.thumbnails_format.value;
    std::vector<std::pair<double, double>> sizes;
    for (const Vec2d& size : pc.thumbnails.values)
        sizes.emplace_back(size.x(), size.y());
    const auto previews = [&](GCodeThumbnailsFormat f, int extra) {
        write_thumbnail_blocks(thumbnails, print.plate_index(), sizes, f, stream, print, extra);
    };

    // Previews in this format go ahead of the header. The later preview steps exclude the format,
    // so they are not written twice.
    if (format == gtfBTT_TFT)
        previews(gtfBTT_TFT, 0);
    std::string header = "; HEADER_BLOCK_START\n; generated by " + std::string(product_name) + " " +
                         product_version() + " on " + generated_line() + "\n";
    // The time placeholder appears once in a file: here for vendor printers, among the closing
    // totals for others.
    if (vendor)
        header += tag_line(ReservedTag::EstimatedTimePlaceholder);
    header += tag_line(ReservedTag::LayerCountPlaceholder);
    // The setting decides for other printers. For vendor printers it is overridden below: labels
    // are on for a normal print and off for a calibration.
    object_labels_enabled = pc.exclude_object.value;
    label_ids.clear();
    if (vendor) {
        if (print.calib_params().mode == CalibMode::None) {
            object_labels_enabled = true;
            for (const PrintObject* object : print.objects())
                for (const PrintInstance& instance : object->instances()) {
                    const ModelInstance* mi = instance.model_instance;
                    if (!mi)
                        continue;
                    label_ids.push_back(instance_label_id(*mi));
                }
            // The ids are listed in ascending order, separated by commas: 87 and 12 become
            // "12,87". Instances without a model instance have none and are left out.
            std::sort(label_ids.begin(), label_ids.end());
            header += "; model label id: ";
            for (size_t i = 0; i < label_ids.size(); ++i)
                header += (i ? "," : "") + std::to_string(label_ids[i]);
            header += "\n";
        } else {
            object_labels_enabled = false;
        }
    }
    header += "; filament_density: " + pc.filament_density.serialize() + "\n";
    header += "; filament_diameter: " + pc.filament_diameter.serialize() + "\n";
    // Takes the top object layer of each object; support layers are not looked at. The -1 stays,
    // and is written, when no object has layers.
    double max_z = -1;
    for (const PrintObject* object : print.objects())
        if (!object->layers().empty())
            max_z = std::max(max_z, object->layers().back()->print_z);
    header += "; max_z_height: " + fixed(max_z, 2) + "\n; HEADER_BLOCK_END\n\n";
    stream.write(header);

    if (vendor && format != gtfBTT_TFT)
        previews(format, total_layer_count);
    stream.write(bounds_block(print));
    if (vendor) {
        std::string block = "; CONFIG_BLOCK_START\n";
        append_full_config(print, block);
        block +=
            "; first_layer_bed_temperature = " + std::to_string(plate_temperature(pc, true, 0)) +
            "\n; first_layer_temperature = " + std::to_string(first_nozzle_temperature(pc)) +
            "\n; CONFIG_BLOCK_END\n\n";
        stream.write(block);
    } else if (format != gtfBTT_TFT) {
        // ColPic previews are replaced by PNG ones at this place; the ColPic blocks themselves
        // follow after the totals.
        previews(format == gtfColPic ? gtfPNG : format, 0);
    }
    stream.write(line_widths_block(print));

    stream.write("; EXECUTABLE_BLOCK_START\n");
    // Reads the flag as the header step left it, including the vendor override.
    if (object_labels_enabled)
        stream.write(object_definitions(print));
    stream.write(tag_line(ReservedTag::FirstLinePlaceholder));
    write_executable_block(print, stream);
    stream.write(tag_line(ReservedTag::LastLinePlaceholder));
    stream.write("; EXECUTABLE_BLOCK_END\n\n");

    print.raise_if_canceled();
    PrintStatistics& statistics = print.print_statistics();
    // The used filament comes from the stream's analyser, which has seen the moves only once the
    // executable block is written. Without an analyser an empty list is passed.
    stream.write(filament_statistics(has_wipe_tower, wipe_tower, writer.extruders(), statistics,
                                     stream.analyser() ? stream.analyser()->used_filament()
                                                       : std::vector<double>()));
    statistics.initial_tool = initial_extruder;
    if (!vendor) {
        std::string totals = "\n; total filament used [g] = " + fixed(statistics.total_weight, 2) +
                             "\n; total filament cost = " + fixed(statistics.total_cost, 2) + "\n";
        if (statistics.total_toolchanges >= 1)
            totals +=
                "; total filament change = " + std::to_string(statistics.total_toolchanges) + "\n";
        totals += "; total layers count = " + std::to_string(total_layer_count) + "\n" +
                  tag_line(ReservedTag::EstimatedTimePlaceholder) + "\n";
        stream.write(totals);
        if (format == gtfColPic)
            previews(gtfColPic, 0);
        // For these printers the settings block closes the file, and it also carries the bed shape
        // and the first layer height, which the vendor block does not add.
        std::string block = "; CONFIG_BLOCK_START\n";
        append_full_config(print, block);
        block +=
            "; first_layer_bed_temperature = " + std::to_string(plate_temperature(pc, true, 0)) +
            "\n; bed_shape = " + pc.printable_area.serialize() +
            "\n; first_layer_temperature = " + std::to_string(first_nozzle_temperature(pc)) +
            "\n; first_layer_height = " + fixed(pc.initial_layer_print_height.value, 3) +
            "\n; CONFIG_BLOCK_END\n\n";
        stream.write(block);
    }
    stream.write("\n");
    print.raise_if_canceled();
}

} // namespace Plyvex
