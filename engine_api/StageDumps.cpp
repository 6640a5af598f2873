// Writes and reads the stage debug dumps of a print object.
#include "engine_api/StageDumps.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/print/VolumeSlices.hpp"
#include "engine_api/BinaryStream.hpp"

namespace stratum {

namespace {

// Counts are the low 32 bits of the container sizes.
int32_t count_of(size_t size) {
    // The step through uint32_t makes the cut a defined modulo 2^32: a size of 2^32 + 5 is written
    // as 5, and sizes from 2^31 up come out negative.
    return static_cast<int32_t>(static_cast<uint32_t>(size));
}

// A count, then x and y of each point as int32, whatever width the engine's coordinates have. A
// triangle takes seven values: 3 and six coordinates.
void write_points(BinaryWriter& out, const Plyvex::Points& points) {
    out.write_i32(count_of(points.size()));
    for (const Plyvex::Point& point : points) {
        out.write_i32(static_cast<int32_t>(point.x));
        out.write_i32(static_cast<int32_t>(point.y));
    }
}

void write_polygons(BinaryWriter& out, const Plyvex::Polygons& polygons) {
    out.write_i32(count_of(polygons.size()));
    for (const Plyvex::Polygon& polygon : polygons)
        write_points(out, polygon.points);
}

// The hole list is written even when empty, as its zero count tells a reader where the next
// expolygon starts. A square without holes is 4, eight coordinates, then 0.
void write_expolygon(BinaryWriter& out, const Plyvex::ExPolygon& expolygon) {
    write_points(out, expolygon.contour.points);
    write_polygons(out, expolygon.holes);
}

void write_expolygons(BinaryWriter& out, const Plyvex::ExPolygons& expolygons) {
    out.write_i32(count_of(expolygons.size()));
    for (const Plyvex::ExPolygon& expolygon : expolygons)
        write_expolygon(out, expolygon);
}

// Nothing in the stream tags the fields, so their order and widths are the format: a change here
// must be matched by whatever reads the dump.
void write_surfaces(BinaryWriter& out, const Plyvex::Surfaces& surfaces) {
    out.write_i32(count_of(surfaces.size()));
    for (const Plyvex::Surface& surface : surfaces) {
        out.write_i32(static_cast<int32_t>(surface.surface_type));
        out.write_f64(surface.bridge_angle);
        out.write_u16(surface.extra_perimeters);
        out.write_f64(surface.thickness);
        out.write_u16(surface.thickness_layers);
        write_expolygon(out, surface.expolygon);
    }
}

// Reduces the extrusions to the area they cover. The single paths, their order and their widths
// can't be recovered from the dump.
void write_covered(BinaryWriter& out, const Plyvex::ExtrusionEntityCollection& extrusions) {
    Plyvex::Polygons covered;
    extrusions.covered_area_by_spacing(covered, 0.f);
    write_polygons(out, covered);
}

// The name brings its own trailing underscore: "out", "layer_infills_" and 3 give
// "out/layer_infills_3". The overload below adds "_" and the stage.
std::string dump_path(const std::string& directory, const std::string& name, int index) {
    return directory + "/" + name + std::to_string(index);
}

std::string dump_path(const std::string& directory, const std::string& name, int index,
                      const std::string& stage) {
    return dump_path(directory, name, index) + "_" + stage;
}

// Writes one int32 layer count and, for each layer, what `layer_payload` writes.
template <class LayerPayload>
void dump_layers(const std::string& path, const Plyvex::PrintObject& object,
                 LayerPayload layer_payload) {
    // The callback holds references to the caller's object and payload writer, so it must run
    // before this function returns.
    kvndSave(path, 0, [&object, &layer_payload](std::ostream& stream, int) {
        BinaryWriter out(stream);
        out.write_i32(count_of(object.layers().size()));
        for (const Plyvex::Layer* layer : object.layers())
            layer_payload(out, *layer);
        return true;
    });
}

// Each region of each layer, after the layer's region count.
template <class RegionPayload>
void dump_regions(const std::string& path, const Plyvex::PrintObject& object,
                  RegionPayload region_payload) {
    dump_layers(path, object, [&region_payload](BinaryWriter& out, const Plyvex::Layer& layer) {
        // A layer without regions still writes its zero, so the position of a layer in the file
        // stays its position in the object.
        out.write_i32(count_of(layer.layer_regions.size()));
        for (const Plyvex::RegionLayer* region : layer.layer_regions)
            region_payload(out, *region);
    });
}

} // namespace

// Two surface lists per region, slices first and fill surfaces second.
void dumpRegionSurfaces(int index, const std::string& stage, const Plyvex::PrintObject& object,
                        const std::string& directory, bool fill_stage) {
    dump_regions(dump_path(directory, "layer_region_surfaces_", index, stage), object,
                 [fill_stage](BinaryWriter& out, const Plyvex::RegionLayer& region) {
                     // In the fill stage an empty list stands in for the slices and leaves just a
                     // zero count, so both kinds of dump read with the same layout. The
                     // conditional yields a temporary, so outside the fill stage the slices are
                     // copied before they are written.
                     write_surfaces(out, fill_stage ? Plyvex::Surfaces() : region.slices.surfaces);
                     write_surfaces(out, region.fill_surfaces.surfaces);
                 });
}

// Islands belong to the whole layer, so the expolygon list follows the layer count directly, with
// no region count between.
void dumpLayerIslands(int index, const std::string& stage, const Plyvex::PrintObject& object,
                      const std::string& directory) {
    dump_layers(dump_path(directory, "layer_region_lslices_", index, stage), object,
                [](BinaryWriter& out, const Plyvex::Layer& layer) {
                    write_expolygons(out, layer.sliced_polygons);
                });
}

// Five lists per region, told apart only by their order. The first three keep contours and holes
// together; thin fills and perimeters are covered areas, written as flat polygon lists without
// that nesting.
void dumpRegionWalls(int index, const std::string& stage, const Plyvex::PrintObject& object,
                     const std::string& directory) {
    dump_regions(dump_path(directory, "layer_perimeters_", index, stage), object,
                 [](BinaryWriter& out, const Plyvex::RegionLayer& region) {
                     write_surfaces(out, region.fill_surfaces.surfaces);
                     write_expolygons(out, region.fill_expolygons);
                     write_expolygons(out, region.fill_no_overlap_expolygons);
                     write_covered(out, region.thin_fills);
                     write_covered(out, region.perimeters);
                 });
}

// One polygon list per region, holding the area its fills cover; a region without fills still has
// its entry.
void dumpRegionInfills(int index, const std::string& stage, const Plyvex::PrintObject& object,
                       const std::string& directory) {
    dump_regions(dump_path(directory, "layer_infills_", index, stage), object,
                 [](BinaryWriter& out, const Plyvex::RegionLayer& region) {
                     write_covered(out, region.fills);
                 });
}

// The path has no stage part, so repeated dumps with the same index and directory go to the same
// path.
void dumpCurledExtrusions(int index, const Plyvex::PrintObject& object,
                          const std::string& directory) {
    dump_layers(dump_path(directory, "layer_curled_extrusions_", index), object,
                [](BinaryWriter& out, const Plyvex::Layer& layer) {
                    // Each line is five values: the height as a float, then both end points as
                    // int32 pairs.
                    out.write_i32(count_of(layer.curled_lines.size()));
                    for (const Plyvex::CurledLine& line : layer.curled_lines) {
                        out.write_f32(line.curled_height);
                        out.write_i32(static_cast<int32_t>(line.a.x));
                        out.write_i32(static_cast<int32_t>(line.a.y));
                        out.write_i32(static_cast<int32_t>(line.b.x));
                        out.write_i32(static_cast<int32_t>(line.b.y));
                    }
                });
}

// Works on the slices before any print object is involved, so the outer level is the volume and
// not the layer, and dump_layers doesn't fit. Volumes are written without an id and are known only
// by their position in the vector.
void dumpVolumeSlices(int index, const std::vector<Plyvex::VolumeSlices>& slices,
                      const std::string& directory) {
    kvndSave(dump_path(directory, "volume_slices_object_", index), 0,
             [&slices](std::ostream& stream, int) {
                 BinaryWriter out(stream);
                 out.write_i32(count_of(slices.size()));
                 for (const Plyvex::VolumeSlices& volume : slices) {
                     // Each volume states its own layer count, so volumes may differ in height.
                     // Two volumes with 3 and 1 layers give 2, then 3 and three expolygon lists,
                     // then 1 and one list.
                     out.write_i32(count_of(volume.slices.size()));
                     for (const Plyvex::ExPolygons& layer : volume.slices)
                         write_expolygons(out, layer);
                 }
                 return true;
             });
}

} // namespace stratum
