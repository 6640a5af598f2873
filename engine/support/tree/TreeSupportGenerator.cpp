// The settings of the layer-based tree support, derived from the configuration.

#include "engine/support/tree/TreeSupportGenerator.hpp"

#include "engine/config/BedShape.hpp"
#include "engine/fill/Fill.hpp"
#include "engine/fill/LightningGenerator.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/support/layered/SupportGenParams.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/utils/TranslateText.hpp"

#include <cmath>
#include <string>

namespace Plyvex {
namespace {

// A percentage is taken of the nozzle: 105 % of 0.4 mm gives 0.42 mm. Any other value is already
// in mm.
double absolute_width(const ConfigOptionFloatOrPercent& width, double nozzle) {
    return width.percent ? nozzle * width.value / 100. : width.value;
}

} // namespace

bool support_type_is_automatic(SupportType type) {
    return type == stNormalAuto || type == stTreeAuto;
}

// The order matters: the style is settled before the base pattern, and that before with_infill;
// the density comes before the patterns chosen by it.
TreeSupportGenerator::TreeSupportGenerator(PrintObject& object,
                                           const ObjectSlicingParams& slicing_params)
    : support_type(object.config().support_type.value),
      support_style(object.config().support_style.value), object(&object),
      object_config(&object.config()), slicing_params(slicing_params) {
    const PrintObjectConfig& config = object.config();
    const PrintConfig& print_config = object.print()->config();
    // Written as a negation so that a NaN height is refused too.
    if (!(config.layer_height.value > 0))
        throw SlicingError(translate_text("Tree support: the option \"layer_height\" is ") +
                               std::to_string(config.layer_height.value) +
                               translate_text(" mm; it must be above 0"),
                           object.id());
    // The offset from an object layer's number to its support layer, used throughout the drawing.
    raft_layers = slicing_params.raft_base_layer_count + slicing_params.raft_interface_layer_count;
    if (support_style == smsDefault)
        support_style = smsTreeHybrid;

    support_density = SupportGenParams(object, SupportGenVariant::Tree).base_density;
    SupportMaterialPattern base = config.support_base_pattern.value;
    // Gives the hybrid style an infill, so draw_circles does not go on to fix_holes. In another
    // style the default pattern stays and with_infill ends up false.
    if (support_style == smsTreeHybrid && base == smpDefault)
        base = smpRectilinear;
    // Lightning and honeycomb hold at any density; only the other patterns give way to zigzag
    // above 0.95.
    if (base == smpLightning)
        base_pattern = ipLightning;
    else if (base == smpHoneycomb)
        base_pattern = ipHoneycomb;
    else if (support_density > 0.95 || with_sheath)
        base_pattern = ipZigZag;
    else
        base_pattern = ipSupportBase;
    dense_pattern = support_pattern_by_density(support_density);
    switch (config.support_interface_pattern.value) {
    case smipGrid:
        interface_pattern = ipGrid;
        break;
    case smipRectilinearInterlaced:
        interface_pattern = ipZigZag;
        break;
    case smipConcentric:
        interface_pattern = ipConcentric;
        break;
    // Only a soluble interface gets the concentric pattern here; otherwise the density decides, as
    // in the default case.
    case smipAuto:
        interface_pattern = slicing_params.interface_soluble ? ipConcentric : dense_pattern;
        break;
    default:
        interface_pattern = dense_pattern;
        break;
    }

    // The interface filament's nozzle is the base for percentages in both widths below.
    const double nozzle =
        entry_of_filament(print_config.nozzle_diameter, config.support_interface_filament.value);
    const double support_width = absolute_width(config.support_line_width, nozzle);
    // A support line width of 0 means unset and falls back to the general line width.
    support_extrusion_width =
        support_width > 0 ? support_width : absolute_width(config.line_width, nozzle);

    const bool tree = support_type_is_tree(support_type);
    is_slim = tree && support_style == smsTreeSlim;
    is_strong = tree && support_style == smsTreeStrong;
    with_infill = base != smpDefault && base != smpHollow;

    bed_outline = bed_shape_without_excluded_areas(print_config);
    if (!object.instances().empty()) {
        const Point shift = object.instances().front().shift;
        const Vec3d& origin = object.print()->plate_origin();
        // Plate origin, turned from mm to scaled units, less the first instance's shift: an origin
        // of 300 mm and a shift of 120000000 move the outline by 180000000. Without instances the
        // outline stays as it was read.
        bed_outline.shift_by(Point(int32_t(std::llround(origin.x() / 1e-6)) - shift.x,
                                   int32_t(std::llround(origin.y() / 1e-6)) - shift.y));
    }
    lightning_layer_by_print_z.max_load_factor(1.f);
    lightning_layer_by_print_z.rehash(8);
}

// Defined here, where the lightning generator's type is complete: the header only declares it, and
// unique_ptr needs the full type to delete it.
TreeSupportGenerator::~TreeSupportGenerator() = default;

} // namespace Plyvex
