// Inner-face test on an exchange mesh through an editable mesh of its faces.
#include "facetweave/PolygonInnerFaces.h"

#include <map>

namespace facetweave {

void polygonInnerFaces(trimesh::TriMesh* mesh, OutlineGroups& groups, std::vector<int>& faceList,
                       std::vector<int>& result) {
    if (mesh == nullptr) {
        return;
    }
    std::map<int, int> vertexMap;
    std::map<int, int> faceMap;
    MMeshT editable(mesh, faceList, vertexMap, faceMap);
    editable.vvEnabled = true;
    editable.vfEnabled = true;
    editable.ffEnabled = true;
    // The editable mesh numbers the selected faces from 0; results are mapped
    // back so that any selection names the caller's faces.
    std::vector<int> own(editable.faces.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
        own[i] = static_cast<int>(i);
    }
    std::vector<int> inside;
    editable.innerFaces(groups, own, inside);
    for (int f : inside) {
        result.push_back(faceMap.at(f));
    }
}

} // namespace facetweave
