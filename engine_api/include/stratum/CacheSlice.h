#pragma once
// Re-slicing a recorded slice job (a binary scene file), with the layer heights
// that earlier runs cached in a dump directory.

#include <stratum/VxSlice.h>

#include <wqglobal/Tracer.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace wqglobal {
class VisualDebugger;
}

namespace stratum {

struct CacheSliceImpl {
    // Layer heights of objects 0 to 9.
    std::array<std::vector<float>, 10> layerHeights;
    std::string dumpDirectory;
};

class CacheSlice {
public:
    // Copies share one implementation.
    CacheSlice();

    // Reads "<directory>/slices_zs_<i>" for i from 0 to 9 into the cached heights.
    void initialize(const std::string& directory);
    // Loads the scene file and slices it into the G-code file; false when the
    // scene has no group or the slice failed (reported to the tracer).
    bool slice(const CacheSliceParam& param, wqglobal::Tracer* tracer);

    // Stage views: no stage is recorded by a slice, so they show nothing.
    void volume_slices(int, wqglobal::VisualDebugger*) {}
    void raw_surfaces(int, wqglobal::VisualDebugger*) {}
    void surface_type(int, wqglobal::VisualDebugger*) {}
    void infill_surface_type(int, int, wqglobal::VisualDebugger*) {}
    void infills(int, wqglobal::VisualDebugger*) {}
    void perimeters(int, wqglobal::VisualDebugger*) {}
    void concial_overhang(int, wqglobal::VisualDebugger*) {}
    void hole_to_polyhole(int, wqglobal::VisualDebugger*) {}
    void curled_extrusions(int, wqglobal::VisualDebugger*) {}

    const CacheSliceImpl& impl() const { return *impl_; }

private:
    std::shared_ptr<CacheSliceImpl> impl_;
};

} // namespace stratum
