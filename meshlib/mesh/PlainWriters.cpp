// OFF, sm, binary STL, point list and ray-tracer scene.

#include "meshlib/mesh/WriterOutput.h"

#include <cstring>

namespace trimesh {

void writeOff(TriMesh& m, WriterOutput& out) {
    out.print("OFF\n");
    // The next line prints the face count, so the faces must exist by then.
    m.needFaces();
    out.print("%lu %lu 0\n", static_cast<unsigned long>(m.vertices.size()),
              static_cast<unsigned long>(m.faces.size()));
    for (std::size_t i = 0; i < m.vertices.size() && out.ok(); ++i)
        out.print("%.7g %.7g %.7g\n", m.vertices[i][0], m.vertices[i][1], m.vertices[i][2]);
    for (std::size_t i = 0; i < m.faces.size() && out.ok(); ++i)
        out.print("%s%d %d %d%s\n", "3 ", m.faces[i][0], m.faces[i][1], m.faces[i][2], "");
}

// Each block is preceded by its count, and indices start at 0, unlike in OBJ.
void writeSm(TriMesh& m, WriterOutput& out) {
    out.print("%lu\n", static_cast<unsigned long>(m.vertices.size()));
    for (std::size_t i = 0; i < m.vertices.size() && out.ok(); ++i)
        out.print("%.7g %.7g %.7g\n", m.vertices[i][0], m.vertices[i][1], m.vertices[i][2]);
    // Needed only here, because the vertex block does not depend on faces.
    m.needFaces();
    out.print("%lu\n", static_cast<unsigned long>(m.faces.size()));
    for (std::size_t i = 0; i < m.faces.size() && out.ok(); ++i)
        out.print("%d %d %d\n", m.faces[i][0], m.faces[i][1], m.faces[i][2]);
    out.print("0 0\n");
}

// The size is 84 bytes plus 50 per face, so two faces make 184 bytes.
void writeStl(TriMesh& m, WriterOutput& out) {
    m.needFaces();
    char header[80];
    // Blanks also keep the header from starting with "solid", the word that opens a text STL.
    std::memset(header, ' ', sizeof header);
    out.write(header, sizeof header);
    const std::uint32_t count = static_cast<std::uint32_t>(m.faces.size());
    out.write(&count, 4);
    for (std::size_t i = 0; i < m.faces.size() && out.ok(); ++i) {
        const auto& p0 = m.vertices[m.faces[i][0]];
        const auto& p1 = m.vertices[m.faces[i][1]];
        const auto& p2 = m.vertices[m.faces[i][2]];
        Vec<3, float> n = cross(p1 - p0, p2 - p0);
        normalize(n);
        // Packed by hand because a struct of twelve floats and a 16-bit field would usually be
        // padded to 52 bytes, and readers expect 50.
        unsigned char record[50];
        std::memcpy(record, n.data(), 12);
        std::memcpy(record + 12, p0.data(), 12);
        std::memcpy(record + 24, p1.data(), 12);
        std::memcpy(record + 36, p2.data(), 12);
        record[48] = record[49] = 0;
        out.write(record, sizeof record);
    }
}

void writePts(TriMesh& m, WriterOutput& out) {
    m.computeNormals();
    for (std::size_t i = 0; i < m.vertices.size() && out.ok(); ++i) {
        const auto& p = m.vertices[i];
        const auto& n = m.normals[i];
        // %f prints six decimals whatever the magnitude, so details below about a millionth are
        // lost.
        out.print("%f %f %f %f %f %f\n", p[0], p[1], p[2], n[0], n[1], n[2]);
    }
}

void writeRay(TriMesh& m, WriterOutput& out) {
    out.print("#camera 0 0 1 0 0 -1 0 1 0 0.2\n#background 0 0 0\n#ambient 0 0 0\n"
              "#material_num 1\n#material 0 0 0  1 1 1  0 0 0  0 0 0  0 0 1  -1  !!\n");
    out.print("#vertex_num %lu\n", static_cast<unsigned long>(m.vertices.size()));
    m.computeNormals();
    // Vertices are written without normals if none could be computed.
    const bool normals = m.normals.size() == m.vertices.size();
    for (std::size_t i = 0; i < m.vertices.size() && out.ok(); ++i) {
        const auto& p = m.vertices[i];
        out.print("#vertex %.7g %.7g %.7g", p[0], p[1], p[2]);
        if (normals)
            out.print("  %.7g %.7g %.7g", m.normals[i][0], m.normals[i][1], m.normals[i][2]);
        out.print("  0 0\n");
    }
    // This can wait until after the vertices because the lines above give no face count.
    m.needFaces();
    for (std::size_t i = 0; i < m.faces.size() && out.ok(); ++i)
        out.print("#shape_triangle 0  %d %d %d\n", m.faces[i][0], m.faces[i][1], m.faces[i][2]);
}

} // namespace trimesh
