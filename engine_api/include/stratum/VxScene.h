#pragma once
// The host's description of one slice job: groups of objects (each a shared
// exchange mesh with a transform, its settings and per-facet paint), the
// scene and extruder settings, the output path and the tables the slice
// fills. Groups are appended only, so an index stays valid until release().

#include <stratum/SceneRecords.h>
#include <stratum/Settings.h>

#include "trimesh/TriMesh.h"
#include "trimesh/Vec.h"
#include "trimesh/XForm.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace stratum {

struct VxObject {
    std::shared_ptr<trimesh::TriMesh> mesh;
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::vector<std::string> spreadColor;
    std::vector<std::string> spreadSeam;
    std::vector<std::string> spreadSupport;
    std::string name;
    std::vector<double> layerHeightProfile;
    int32_t modelType = 0; // 1: mapped after the group's other objects
    trimesh::XForm<double> transform;
};

struct VxGroup {
    std::vector<VxObject> objects;
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    trimesh::Vec<3, float> offset{0, 0, 0}; // stored only
    trimesh::XForm<double> transform;
    int64_t sceneObjectId = -1;
};

class VxScene {
public:
    // Copies are independent: each holds its own copy of the groups (meshes
    // and settings objects stay shared with the host).
    VxScene();
    VxScene(const VxScene& other);
    VxScene& operator=(const VxScene& other);
    ~VxScene();

    int addOneGroup();
    // The new object's index, -1 when the group does not exist.
    int addObject2Group(int groupIndex);
    // Null when the index is out of range.
    VxGroup* getGroupsIndex(int groupIndex);

    void addSceneParameter(const std::string& key, const std::string& value);
    // A null pointer gives an empty settings object instead.
    void setSceneSettings(std::shared_ptr<Settings> settings);
    void setGroupSettings(int groupIndex, std::shared_ptr<Settings> settings);
    void setGroupTransform(int groupIndex, const trimesh::XForm<double>& transform);
    void setGroupOffset(int groupIndex, const trimesh::Vec<3, float>& offset);
    void setGroupSceneObjectId(int groupIndex, int64_t id);
    void setObjectSettings(int groupIndex, int objectIndex, std::shared_ptr<Settings> settings);
    // Stores the mesh, moves it so its box is centred on the origin (the
    // host's mesh changes) and gives the object the opposite translation.
    void setOjbectMesh(int groupIndex, int objectIndex, std::shared_ptr<trimesh::TriMesh> mesh);
    // Stores every member as given; no recentring, no check of the lists.
    void setOjbectMeshPaint(int groupIndex, int objectIndex, std::shared_ptr<trimesh::TriMesh> mesh,
                            const trimesh::XForm<double>& transform,
                            const std::vector<std::string>& colors,
                            const std::vector<std::string>& seams,
                            const std::vector<std::string>& supports, const std::string& name,
                            const std::vector<double>& layerHeightProfile, int modelType);
    // Appends the path to excludeFiles and writes the outline (x and y in
    // thousandths) there as one polygon. The indexes are not used.
    void setOjbectExclude(int groupIndex, int objectIndex, const std::string& fileName,
                          const std::vector<trimesh::Vec<3, float>>& outline);

    void setOutputGCodeFileName(const std::string& fileName);
    void setPloygonFileName(const std::string& fileName);
    void setSupportFileName(const std::string& fileName);
    void setAntiSupportFileName(const std::string& fileName);
    void setSeamFileName(const std::string& fileName);
    void setAntiSeamFileName(const std::string& fileName);
    void setTempDirectory(const std::string& directory);
    void setSliceBLDirectory(const std::string& directory);
    void setBLCompareErrorDirectory(const std::string& directory);
    void setBLName(const std::string& name);
    void setcalibParams(const Calib_Params& params);

    using Polygon2f = std::vector<trimesh::Vec<2, float>>;
    // Polygon file: a 32-bit polygon count, then per polygon its point count
    // and x, y as 32-bit floats. An unopenable file is skipped silently.
    void savePloygons(const std::vector<Polygon2f>& polygons);
    void savePloygons(const std::vector<Polygon2f>& polygons, const std::string& fileName);

    // World-space copies (vertices and faces) of every object's mesh; objects
    // without a mesh give an empty mesh.
    std::vector<std::shared_ptr<trimesh::TriMesh>> collectScene();

    void recordObjectIdInfo(int64_t sceneObjectId, uint64_t sliceObjectId);
    // The smallest host id mapped to the engine id, -1 when none is.
    int64_t getSceneObjectIdBySliceObjId(uint64_t sliceObjectId) const;

    // Adds the default of every known parameter the scene settings lack.
    void makeSureParameters();
    // Fills the scene settings and appends extruder settings from a
    // definition file.
    void setSceneJsonFile(const std::string& fileName);

    void release();
    bool valid() const { return true; }

    // Binary scene file. load() adds to the scene only after the whole file
    // was read; a damaged file is logged and leaves the groups unchanged.
    void save(const std::string& fileName);
    bool load(const std::string& fileName);

    std::vector<std::unique_ptr<VxGroup>> groups;
    std::shared_ptr<Settings> sceneSettings;
    std::vector<std::shared_ptr<Settings>> extruderSettings;
    std::string gcodeFileName;
    std::string polygonFileName;
    std::string supportFileName;
    std::string antiSupportFileName;
    std::string seamFileName;
    std::string antiSeamFileName;
    std::string tempDirectory;
    std::string sliceBLDirectory;
    std::string blCompareErrorDirectory;
    std::string blName;
    std::vector<std::string> excludeFiles;
    Calib_Params calibParams;
    std::vector<ThumbnailData> thumbnails;
    std::map<int32_t, PlateInfo> plates;
    bool zklPrinter = false;
    int32_t plateIndex = 0;
    int32_t baselineMode = 0;
    std::map<int64_t, uint64_t> objectIdMap;

private:
    VxObject* object(int groupIndex, int objectIndex, const char* groupMessage,
                     const char* objectMessage);
    VxGroup* group(int groupIndex, const char* message);
};

} // namespace stratum
