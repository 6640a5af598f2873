#pragma once
// Repairing the meshes of a model object with the operating system's 3D-printing
// package service. The repair runs on a worker thread while the calling thread
// relays progress and cancellation through the host's tracer. Where the service
// is missing (any system but Windows 10) every repair fails with "Only Windows 10
// is supported."; no other repair stands in for it.

#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/utils/Exception.hpp"

#include <wqglobal/Tracer.h>

#include <functional>
#include <memory>
#include <string>

namespace stratum {

// Status text and the stage percent (0 to 100) of the volume being repaired.
using RepairStatus = std::function<void(const std::string& text, int percent)>;
// Throws Plyvex::RepairCanceledException once the host asked to stop.
using RepairCancelCheck = std::function<void()>;
// Repairs one volume's mesh (placed at the identity) and returns the repaired mesh;
// failures throw with their text.
using VolumeRepairer = std::function<Plyvex::TriangleMesh(const Plyvex::ModelVolume& volume,
                                                          const RepairStatus& status,
                                                          const RepairCancelCheck& cancel_check)>;

// True when the running system reports itself as Windows 10.
bool is_windows_10();

// The repairer of the running system (the operating system's service), or a
// replacement; null puts the system's back. Returns the previous one.
VolumeRepairer set_volume_repairer(VolumeRepairer repairer);

// Repairs the volume at `volume_index` (-1: every volume) of the object. The volumes
// change only once all of them were repaired. `result` is emptied on success,
// holds the failure text after a failure and stays as it was after a
// cancellation. False only when the tracer (may be null) asked to stop.
bool windows_repair_object(Plyvex::ModelObject& object, int volume_index, std::string& result,
                           wqglobal::Tracer* tracer);

} // namespace stratum
