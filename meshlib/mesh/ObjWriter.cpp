// Wavefront OBJ, its MTL file and the texture copies.

#include "meshlib/mesh/WriterOutput.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace trimesh {
namespace {

// OBJ indices start at 1, hence the + 1. With texture and normal indices a corner reads "1/4/7",
// with normals alone "1//7". Either set is used only when it has one entry per face.
void writeObjFace(const TriMesh& m, WriterOutput& out, std::size_t face) {
    const bool tex = m.texfaces.size() == m.faces.size();
    const bool nor = m.normalfaces.size() == m.faces.size();
    out.print("f");
    for (int k = 0; k < 3; ++k) {
        out.print(" %d", m.faces[face][k] + 1);
        if (tex)
            out.print("/%d", m.texfaces[face][k] + 1);
        if (nor)
            out.print(tex ? "/%d" : "//%d", m.normalfaces[face][k] + 1);
        else if (tex)
            out.print("/");
    }
    out.print("\n");
}

} // namespace

void writeObj(TriMesh& m, WriterOutput& out, const WriteOptions& o) {
    out.print("# OBJ\n");
    // Only the file part: the MTL file is written beside the OBJ.
    out.print("mtllib %s\n", filePart(m.mtlname).c_str());
    if (o.normals)
        m.computeNormals();
    // computeNormals can fail and leave the array empty, so the request alone is not enough to
    // subscript it.
    const bool normals = o.normals && !m.normals.empty();
    // Testing out.ok() in the loop stops a large export soon after a write fails.
    for (std::size_t i = 0; i < m.vertices.size() && out.ok(); ++i) {
        const auto& p = m.vertices[i];
        out.print("v %.7g %.7g %.7g", p[0], p[1], p[2]);
        if (normals)
            out.print("\nvn %.7g %.7g %.7g", m.normals[i][0], m.normals[i][1], m.normals[i][2]);
        out.print("\n");
    }
    for (const auto& t : m.texcoords)
        out.print("vt %.1g %.1g\n", t[0], t[1]);
    out.print("\n");
    for (const auto& n : m.normals)
        out.print("vn %.6g %.6g %.6g\n", n[0], n[1], n[2]);
    out.print("\n");

    // Must come before grouped is computed and before the face loops, since all of them use the
    // size of faces.
    m.needFaces();
    const int nm = static_cast<int>(m.materials.size());
    const bool grouped = nm > 0 && m.facematerials.size() == m.faces.size();
    // Faces without a usable material come first, outside any group, so
    // that none is lost.
    for (std::size_t c = 0; c < m.faces.size() && out.ok(); ++c)
        if (!grouped || m.facematerials[c] < 0 || m.facematerials[c] >= nm)
            writeObjFace(m, out, c);
    // With two materials and face materials 1, 0, -1, 1, face 2 has already been written; material
    // 0 then gets face 1, and material 1 gets faces 0 and 3. The whole face list is scanned once
    // per material.
    for (int mat = 0; mat < nm && out.ok(); ++mat) {
        out.print("usemtl  %s\n", m.materials[mat].name.c_str());
        // Ungrouped faces were all written by the loop above, so writing them here would repeat
        // them.
        if (!grouped)
            continue;
        for (std::size_t c = 0; c < m.faces.size() && out.ok(); ++c)
            if (m.facematerials[c] == mat)
                writeObjFace(m, out, c);
    }
}

// Returns false only if the MTL file itself cannot be written. The result of a texture copy is not
// looked at, so a missing image does not fail the save.
bool TriMesh::writeObjMaterial(const std::string& objPath) {
    if (materials.empty())
        return true;
    const std::string folder = folderPart(objPath);
    std::FILE* f = std::fopen((folder + filePart(mtlname)).c_str(), "wb");
    if (!f)
        return false;
    WriterOutput out(f);
    for (const auto& mat : materials) {
        out.print("newmtl %s\n", mat.name.c_str());
        // Only the file name is stored because the image is copied into the OBJ's folder below.
        out.print("map_Kd %s\n\n", filePart(mat.diffuseMap).c_str());
    }
    // fclose stands first so that the file is closed even when an earlier print failed.
    if (std::fclose(f) != 0 || !out.ok())
        return false;
    for (const auto& mat : materials) {
        if (mat.diffuseMap.empty())
            continue;
        const std::string target = folder + filePart(mat.diffuseMap);
        // A texture already in place must not be truncated by copying it
        // onto itself.
        std::error_code ec;
        // The overload with an error code does not throw. When the target does not exist yet it
        // yields false, and the copy goes ahead.
        if (std::filesystem::equivalent(mat.diffuseMap, target, ec))
            continue;
        copyTextureFile(mat.diffuseMap, target);
    }
    return true;
}

// The source is opened first, so a missing source does not truncate an existing target.
bool copyTextureFile(const std::string& source, const std::string& target) {
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) {
        std::printf("Error 1: Fail to open the source file.\n");
        return false;
    }
    std::FILE* out = std::fopen(target.c_str(), "wb");
    if (!out) {
        std::printf("Error 2: Fail to create the new file.\n");
        std::fclose(in);
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        if (std::fwrite(buffer, 1, n, out) != n) {
            ok = false;
            break;
        }
    // fread returns 0 both at the end of the file and on an error; ferror tells the two apart.
    ok = ok && !std::ferror(in);
    std::fclose(in);
    // fclose comes before ok so that it runs in any case, and a failure while flushing the last
    // data counts as a failed copy.
    ok = std::fclose(out) == 0 && ok;
    return ok;
}

} // namespace trimesh
