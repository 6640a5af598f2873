// A C++ source file whose make_<name>() function rebuilds the mesh.

#include "meshlib/mesh/WriterOutput.h"

namespace trimesh {

// The generated function keeps the mesh in static tables and copies them into a TriMesh made with
// new, which its caller then owns. Tables come first because the copying code names them and takes
// their sizeof.
void writeCppSource(TriMesh& m, WriterOutput& out, const WriteOptions& o, const std::string& path) {
    m.needFaces();
    if (o.normals)
        m.computeNormals();
    // The table loop runs over the vertex count, so normals are written only if there is one per
    // vertex.
    const bool normals = o.normals && m.normals.size() == m.vertices.size();
    const bool colors = !m.colors.empty();
    // The last extension is dropped: cube.cc gives make_cube. Without a dot the whole path is
    // used.
    const std::string name = path.substr(0, path.rfind('.'));
    const int nv = static_cast<int>(m.vertices.size());
    const int nf = static_cast<int>(m.faces.size());

    out.print("#include <cstring>\n#include \"TriMesh.h\"\n\n");
    out.print("::trimesh::TriMesh *make_%s()\n{", name.c_str());
    // v needs at least nv entries. Values keep seven significant digits, so 0.123456789 becomes
    // 0.1234568, and a failed write ends the loop early.
    auto floatTable = [&](const char* table, const std::vector<Vec<3, float>>& v) {
        out.print("\tstatic const float %s[][3] = {\n", table);
        for (int i = 0; i < nv && out.ok(); ++i)
            out.print("\t\t{ %.7g, %.7g, %.7g },\n", v[i][0], v[i][1], v[i][2]);
        out.print("\t};\n");
    };
    floatTable("vertdata", m.vertices);
    if (normals)
        floatTable("normdata", m.normals);
    if (colors) {
        if (o.floatColors) {
            floatTable("colordata", m.colors);
        } else {
            out.print("\tstatic const unsigned char colordata[][3] = {\n");
            for (int i = 0; i < nv && out.ok(); ++i)
                out.print("\t\t{ %d, %d, %d },\n", colorByte(m.colors[i][0]),
                          colorByte(m.colors[i][1]), colorByte(m.colors[i][2]));
            out.print("\t};\n");
        }
    }
    out.print("\tstatic const int facedata[][3] = {\n");
    for (int i = 0; i < nf && out.ok(); ++i)
        out.print("\t\t{ %d, %d, %d },\n", m.faces[i][0], m.faces[i][1], m.faces[i][2]);
    out.print("\t};\n");

    out.print("\n\t::trimesh::TriMesh *m = new ::trimesh::TriMesh;\n");
    out.print("\tm->vertices.resize(%d);\n", nv);
    // The table's row count comes from its initialiser, so sizeof covers all rows: two vertices
    // make 24 bytes with 4-byte floats. The resize before it provides the room.
    out.print("\t::std::memcpy(&m->vertices[0][0], vertdata, sizeof(vertdata));\n");
    if (colors) {
        out.print("\tm->colors.resize(%d);\n", nv);
        out.print("\t::std::memcpy(&m->colors[0][0], colordata, sizeof(colordata));\n");
    }
    if (normals) {
        out.print("\tm->normals.resize(%d);\n", nv);
        out.print("\t::std::memcpy(&m->normals[0][0], normdata, sizeof(normdata));\n");
    }
    // Vertices were written in their original order, so face indices need no remapping.
    out.print("\tm->faces.resize(%d);\n", nf);
    out.print("\t::std::memcpy(&m->faces[0][0], facedata, sizeof(facedata));\n");
    out.print("\n\treturn m;\n}\n");
}

} // namespace trimesh
