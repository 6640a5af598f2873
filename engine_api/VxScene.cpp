#include <stratum/VxScene.h>

#include <stratum/ParameterMeta.h>

#include "engine_api/MeshLogRoute.hpp"

#include "trimesh/Transform.h"

#include <scrivo/KVLog.h>

#include <fstream>

namespace stratum {

namespace {

std::shared_ptr<Settings> or_empty(std::shared_ptr<Settings> settings) {
    return settings ? std::move(settings) : std::make_shared<Settings>();
}

} // namespace

VxScene::VxScene() : sceneSettings(std::make_shared<Settings>()) {
    // A scene's meshes log through the mesh library from here on.
    route_mesh_log_to_logger();
}

VxScene::VxScene(const VxScene& other) {
    *this = other;
}

VxScene& VxScene::operator=(const VxScene& other) {
    if (&other == this)
        return *this;
    std::vector<std::unique_ptr<VxGroup>> copied;
    copied.reserve(other.groups.size());
    for (const auto& group : other.groups)
        copied.push_back(std::make_unique<VxGroup>(*group));
    groups = std::move(copied);
    sceneSettings = other.sceneSettings;
    extruderSettings = other.extruderSettings;
    gcodeFileName = other.gcodeFileName;
    polygonFileName = other.polygonFileName;
    supportFileName = other.supportFileName;
    antiSupportFileName = other.antiSupportFileName;
    seamFileName = other.seamFileName;
    antiSeamFileName = other.antiSeamFileName;
    tempDirectory = other.tempDirectory;
    sliceBLDirectory = other.sliceBLDirectory;
    blCompareErrorDirectory = other.blCompareErrorDirectory;
    blName = other.blName;
    excludeFiles = other.excludeFiles;
    calibParams = other.calibParams;
    thumbnails = other.thumbnails;
    plates = other.plates;
    zklPrinter = other.zklPrinter;
    plateIndex = other.plateIndex;
    baselineMode = other.baselineMode;
    objectIdMap = other.objectIdMap;
    return *this;
}

VxScene::~VxScene() {
    release();
}

int VxScene::addOneGroup() {
    groups.push_back(std::make_unique<VxGroup>());
    return static_cast<int>(groups.size()) - 1;
}

VxGroup* VxScene::getGroupsIndex(int groupIndex) {
    if (groupIndex < 0 || size_t(groupIndex) >= groups.size())
        return nullptr;
    return groups[size_t(groupIndex)].get();
}

int VxScene::addObject2Group(int groupIndex) {
    VxGroup* target = getGroupsIndex(groupIndex);
    if (!target)
        return -1;
    target->objects.emplace_back();
    return static_cast<int>(target->objects.size()) - 1;
}

VxGroup* VxScene::group(int groupIndex, const char* message) {
    VxGroup* found = getGroupsIndex(groupIndex);
    if (!found)
        scrivo::KVLog::Instance().error(message, groupIndex);
    return found;
}

VxObject* VxScene::object(int groupIndex, int objectIndex, const char* groupMessage,
                          const char* objectMessage) {
    VxGroup* owner = group(groupIndex, groupMessage);
    if (!owner)
        return nullptr;
    if (objectIndex < 0 || size_t(objectIndex) >= owner->objects.size()) {
        scrivo::KVLog::Instance().error(objectMessage, objectIndex);
        return nullptr;
    }
    return &owner->objects[size_t(objectIndex)];
}

void VxScene::addSceneParameter(const std::string& key, const std::string& value) {
    sceneSettings->add(key, value);
}

void VxScene::setSceneSettings(std::shared_ptr<Settings> settings) {
    sceneSettings = or_empty(std::move(settings));
}

void VxScene::setGroupSettings(int groupIndex, std::shared_ptr<Settings> settings) {
    if (VxGroup* target = group(groupIndex, "VxScene::setOjbectMesh [{}] not exist."))
        target->settings = or_empty(std::move(settings));
}

void VxScene::setGroupTransform(int groupIndex, const trimesh::XForm<double>& transform) {
    if (VxGroup* target = group(groupIndex, "VxScene::setGroupTransform [{}] not exist."))
        target->transform = transform;
}

void VxScene::setGroupOffset(int groupIndex, const trimesh::Vec<3, float>& offset) {
    if (VxGroup* target = group(groupIndex, "VxScene::setOjbectMesh [{}] not exist."))
        target->offset = offset;
}

void VxScene::setGroupSceneObjectId(int groupIndex, int64_t id) {
    if (VxGroup* target = group(groupIndex, "VxScene::setGroupTransform [{}] not exist."))
        target->sceneObjectId = id;
}

void VxScene::setObjectSettings(int groupIndex, int objectIndex,
                                std::shared_ptr<Settings> settings) {
    if (VxObject* target = object(groupIndex, objectIndex, "VxScene::setOjbectMesh [{}] not exist.",
                                  "VxGroup::setObjectSettings [{}] not exist."))
        target->settings = or_empty(std::move(settings));
}

void VxScene::setOjbectMesh(int groupIndex, int objectIndex,
                            std::shared_ptr<trimesh::TriMesh> mesh) {
    VxObject* target = object(groupIndex, objectIndex, "VxScene::setOjbectMesh [{}] not exist.",
                              "VxGroup::setMesh [{}] not exist.");
    if (!target)
        return;
    target->mesh = mesh ? std::move(mesh) : std::make_shared<trimesh::TriMesh>();
    target->mesh->computeBoundingBox();
    trimesh::Vec<3, float> centre{0, 0, 0};
    const auto& box = target->mesh->bbox;
    if (box.valid)
        for (int i = 0; i < 3; ++i)
            centre[i] = 0.5f * (box.min[i] + box.max[i]);
    if (!target->mesh->vertices.empty())
        trimesh::translateMesh(target->mesh.get(), {-centre[0], -centre[1], -centre[2]});
    target->transform = trimesh::XForm<double>::trans(centre[0], centre[1], centre[2]);
}

void VxScene::setOjbectMeshPaint(int groupIndex, int objectIndex,
                                 std::shared_ptr<trimesh::TriMesh> mesh,
                                 const trimesh::XForm<double>& transform,
                                 const std::vector<std::string>& colors,
                                 const std::vector<std::string>& seams,
                                 const std::vector<std::string>& supports, const std::string& name,
                                 const std::vector<double>& layerHeightProfile, int modelType) {
    VxObject* target = object(groupIndex, objectIndex, "VxScene::setOjbectMesh [{}] not exist.",
                              "VxGroup::setMesh [{}] not exist.");
    if (!target)
        return;
    target->mesh = mesh ? std::move(mesh) : std::make_shared<trimesh::TriMesh>();
    target->mesh->computeBoundingBox();
    target->spreadColor = colors;
    target->spreadSeam = seams;
    target->spreadSupport = supports;
    target->name = name;
    target->layerHeightProfile = layerHeightProfile;
    target->modelType = modelType;
    target->transform = transform;
}

void VxScene::setOjbectExclude(int /*groupIndex*/, int /*objectIndex*/, const std::string& fileName,
                               const std::vector<trimesh::Vec<3, float>>& outline) {
    excludeFiles.push_back(fileName);
    Polygon2f polygon;
    polygon.reserve(outline.size());
    for (const auto& point : outline)
        polygon.push_back({point[0] * 1000.0f, point[1] * 1000.0f});
    savePloygons({polygon}, fileName);
}

void VxScene::setOutputGCodeFileName(const std::string& fileName) {
    gcodeFileName = fileName;
}
void VxScene::setPloygonFileName(const std::string& fileName) {
    polygonFileName = fileName;
}
void VxScene::setSupportFileName(const std::string& fileName) {
    supportFileName = fileName;
}
void VxScene::setAntiSupportFileName(const std::string& fileName) {
    antiSupportFileName = fileName;
}
void VxScene::setSeamFileName(const std::string& fileName) {
    seamFileName = fileName;
}
void VxScene::setAntiSeamFileName(const std::string& fileName) {
    antiSeamFileName = fileName;
}
void VxScene::setTempDirectory(const std::string& directory) {
    tempDirectory = directory;
}
void VxScene::setSliceBLDirectory(const std::string& directory) {
    sliceBLDirectory = directory;
}
void VxScene::setBLCompareErrorDirectory(const std::string& directory) {
    blCompareErrorDirectory = directory;
}
void VxScene::setBLName(const std::string& name) {
    blName = name;
}
void VxScene::setcalibParams(const Calib_Params& params) {
    calibParams = params;
}

std::vector<std::shared_ptr<trimesh::TriMesh>> VxScene::collectScene() {
    std::vector<std::shared_ptr<trimesh::TriMesh>> meshes;
    for (const auto& group : groups) {
        for (const VxObject& object : group->objects) {
            auto copy = std::make_shared<trimesh::TriMesh>();
            if (object.mesh) {
                copy->vertices = object.mesh->vertices;
                copy->faces = object.mesh->faces;
            }
            trimesh::transformMesh(copy.get(), group->transform * object.transform);
            copy->bbox.valid = false;
            copy->computeBoundingBox();
            meshes.push_back(std::move(copy));
        }
    }
    return meshes;
}

void VxScene::recordObjectIdInfo(int64_t sceneObjectId, uint64_t sliceObjectId) {
    objectIdMap[sceneObjectId] = sliceObjectId;
}

int64_t VxScene::getSceneObjectIdBySliceObjId(uint64_t sliceObjectId) const {
    for (const auto& [host, engine] : objectIdMap)
        if (engine == sliceObjectId)
            return host;
    return -1;
}

void VxScene::makeSureParameters() {
    ParameterMetas metas;
    parseMetasMap(metas.metas);
    std::vector<const ParameterMeta*> ordered;
    for (const auto& [key, meta] : metas.metas)
        ordered.push_back(meta.get());
    // Log and add in key order, so that runs log alike.
    std::sort(ordered.begin(), ordered.end(),
              [](const ParameterMeta* a, const ParameterMeta* b) { return a->name < b->name; });
    for (const ParameterMeta* meta : ordered) {
        if (sceneSettings->has(meta->name))
            continue;
        scrivo::KVLog::Instance().info("parameter {} not in scene.", meta->name);
        sceneSettings->add(meta->name, meta->default_value);
    }
}

void VxScene::release() {
    groups.clear();
}

void VxScene::savePloygons(const std::vector<Polygon2f>& polygons) {
    savePloygons(polygons, polygonFileName);
}

} // namespace stratum
