// COLLADA 1.4 document with one triangle geometry.

#include "meshlib/mesh/WriterOutput.h"

namespace trimesh {

// Only positions and triangles are exported. The parts are joined by ids that must match:
// triangles refer to #vv, that to #v, whose accessor reads #coords; the scene reaches the mesh
// through #scene and #geom.
void writeDae(TriMesh& m, WriterOutput& out) {
    m.needFaces();
    const int nv = static_cast<int>(m.vertices.size());
    // The timestamps are fixed text, so they do not make two exports of the same mesh differ.
    out.print("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
              "version=\"1.4.1\">\n"
              "<asset>\n"
              " <contributor/>\n"
              " <created>2012-01-01T00:00:00Z</created>\n"
              " <modified>2012-01-01T00:00:00Z</modified>\n"
              "</asset>\n"
              "<library_geometries>\n"
              " <geometry id=\"geom\">\n"
              "  <mesh>\n"
              "   <source id=\"v\">\n");
    // This count is in single floats, while the accessor below counts vertices with a stride of 3:
    // four vertices give 12 here and 4 there.
    out.print("    <float_array id=\"coords\" count=\"%d\">\n", 3 * nv);
    // Stops once a write has failed; the closing tags are still passed to out.
    for (int i = 0; i < nv && out.ok(); ++i)
        out.print("\t%.7g %.7g %.7g\n", m.vertices[i][0], m.vertices[i][1], m.vertices[i][2]);
    out.print("    </float_array>\n"
              "    <technique_common>\n");
    out.print("     <accessor count=\"%d\" source=\"#coords\" stride=\"3\">\n", nv);
    out.print("      <param name=\"X\" type=\"float\"/>\n"
              "      <param name=\"Y\" type=\"float\"/>\n"
              "      <param name=\"Z\" type=\"float\"/>\n"
              "     </accessor>\n"
              "    </technique_common>\n"
              "   </source>\n"
              "   <vertices id=\"vv\">\n"
              "    <input semantic=\"POSITION\" source=\"#v\"/>\n"
              "   </vertices>\n");
    // Counts triangles, not indices, and is 0 for a mesh without faces.
    out.print("   <triangles count=\"%d\">\n", static_cast<int>(m.faces.size()));
    out.print("    <input offset=\"0\" semantic=\"VERTEX\" source=\"#vv\"/>\n"
              "    <p>\n");
    // With a single input at offset 0, each corner takes just one number, the zero-based vertex
    // index, so a triangle is three numbers.
    for (std::size_t i = 0; i < m.faces.size() && out.ok(); ++i)
        out.print("\t%d %d %d\n", m.faces[i][0], m.faces[i][1], m.faces[i][2]);
    out.print("    </p>\n"
              "   </triangles>\n"
              "  </mesh>\n"
              " </geometry>\n"
              "</library_geometries>\n"
              "<library_visual_scenes>\n"
              " <visual_scene id=\"scene\">\n"
              "  <node>\n"
              "   <instance_geometry url=\"#geom\"/>\n"
              "  </node>\n"
              " </visual_scene>\n"
              "</library_visual_scenes>\n"
              "<scene>\n"
              " <instance_visual_scene url=\"#scene\"/>\n"
              "</scene>\n"
              "</COLLADA>\n");
}

} // namespace trimesh
