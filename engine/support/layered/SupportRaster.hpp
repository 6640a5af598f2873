#pragma once

// Support areas snapped to a grid that follows the support pattern's
// direction: the support and object areas of one layer are rasterised, the
// support grows within each grid cell until it meets the object, and the
// result is traced back into polygons. The snug style only closes and
// simplifies the support outline.

#include "engine/config/options/Enumerations.hpp"
#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/support/layered/SupportRasterKept.hpp"

#include <cstdint>
#include <mutex>
#include <vector>

namespace Plyvex {

struct SupportRasterParams {
    // smsSnug selects the snug outline, every other style the grid.
    SupportMaterialStyle style = smsDefault;
    // Cell size of the grid, mm.
    double grid_resolution = 0;
    // Direction of the grid, radians.
    double angle = 0;
    // Base line spacing, mm.
    double extrusion_width = 0;
    // Snug closing distance, mm.
    double closing_radius = 0;
    // Offsets (scaled units) for a layer's own support area and for the area
    // handed on to the layer below.
    int32_t slice_expansion = 0;
    int32_t propagate_expansion = 0;
};

class PrintObjectConfig;
class Flow;

// The raster of the contact steps: a cell of one base line spacing plus the
// pattern spacing along the support angle, the layer's own area grown by
// half a spacing plus 5 units, the area handed down shrunk by 3 units.
SupportRasterParams contact_raster_params(const PrintObjectConfig& config, const Flow& base_flow);

class SupportRaster {
public:
    // Rasters of more pixels than this are not built.
    static constexpr int64_t max_pixels = 64 * 1024 * 1024;

    // With the angle 0 the raster refers to `support` and `trimming`, which
    // must outlive it. A grid step that is not positive and finite, or a
    // raster above max_pixels, snaps nothing (logged): extract() then offsets
    // the support itself.
    SupportRaster(const Polygons& support, const Polygons& trimming,
                  const SupportRasterParams& params);

    // The support traced back, each corner moved by `offset` (scaled units;
    // positive grows), minus the trimming area, keeping the islands that
    // hold a point of the real support; in the caller's coordinates. With
    // `close_gaps`, a pixel between two set neighbours in a row or a column
    // counts as set.
    Polygons extract(int32_t offset, bool close_gaps) const;

    // The raster, borders included (for checks).
    int32_t columns() const { return m_columns; }
    int32_t rows() const { return m_rows; }
    double pixel_size() const { return m_pixel_size; }
    const BoundingBox& raster_box() const { return m_box; }
    // The support mask one bit per pixel: bit x % 64 of word
    // y * mask_words() + x / 64 holds pixel (x, y); each row ends with a
    // zero word.
    const std::vector<uint64_t>& support_mask() const;
    size_t mask_words() const { return size_t(m_columns) / 64 + 1; }
    // Whether pixel (x, y) is set; false outside the raster.
    bool support_pixel(int32_t x, int32_t y) const;
    // Pixels per grid cell along each axis (1..8).
    int32_t pixels_per_cell() const { return m_pixels_per_cell; }
    bool snaps() const { return m_snaps; }

private:
    // Calls set_run(y, from, to) for each run of pixels [from, to) of row y
    // that the polygons for which keep(polygon) holds cover at all.
    template <class Keep, class SetRun>
    void rasterise(const Polygons& polygons, Keep&& keep, SetRun&& set_run) const;
    // Keeps the pixels of a mask laid out as the support mask whose 3 x 3
    // neighbourhood is all set; the border clears.
    void erode_bits(std::vector<uint64_t>& bits) const;
    void grow_within_cells(const std::vector<uint64_t>& eroded);
    Polygons extract_unsnapped(int32_t offset) const;
    // Whether a support pixel lies within `reach` pixels of the box (scaled
    // units, raster frame).
    bool support_near(const BoundingBox& box, int32_t reach) const;
    // The outline loops of the support mask, gap-closed or not, as the
    // corners of their pixel-corner paths; traced once per choice, whichever
    // thread asks first, since every extraction of a layer shares them.
    Polygons trace(bool close_gaps) const;
    const Polygons& traced_loops(bool close_gaps) const;

    SupportMaterialStyle m_style;
    const Polygons* m_support;
    const Polygons* m_trimming;
    Polygons m_rotated_support;
    Polygons m_rotated_trimming;
    double m_angle;
    double m_grid_resolution;
    double m_extrusion_width;
    double m_closing_radius;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int32_t m_pixels_per_cell = 1;
    double m_pixel_size = 0;
    BoundingBox m_box;
    // Kept on the thread for the next raster when this one goes.
    RasterKept<std::vector<uint64_t>> m_support_mask;
    bool m_snaps = false;
    mutable std::once_flag m_traced_once[2];
    mutable Polygons m_traced[2];
};

} // namespace Plyvex
