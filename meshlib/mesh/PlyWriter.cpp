/*
 * Writes a mesh as PLY in text or binary form. The header is built from a few flags fixed at the
 * start, and the body tests the same flags in the same order, so a property added to one must be
 * added at the same place in both. Only one kind of connectivity is written: the grid if wanted,
 * else strips, else faces. Binary values pass through a buffer that swaps bytes when asked and
 * empties itself when it is destroyed, which happens before the caller closes the file.
 */
#include "meshlib/mesh/StripWalk.h"
#include "meshlib/mesh/WriterOutput.h"

#include <cstring>
#include <vector>

namespace trimesh {
namespace {

// Binary records are gathered in a buffer, byte-swapped for big-endian
// output, and written in large blocks.
class BinaryBody {
public:
    BinaryBody(WriterOutput& out, bool swap) : out_(out), swap_(swap) {}
    // Writes the last, partly filled block; without it the end of the body would be missing.
    ~BinaryBody() { flush(); }

    template <class T>
    void put(T value) {
        // The swap below reverses exactly four bytes, so wider or narrower types are refused at
        // compile time.
        static_assert(sizeof(T) == 4);
        unsigned char b[4];
        std::memcpy(b, &value, 4);
        // Reverses the order in memory: an int 1 held as 01 00 00 00 goes out as 00 00 00 01.
        if (swap_) {
            std::swap(b[0], b[3]);
            std::swap(b[1], b[2]);
        }
        buf_.insert(buf_.end(), b, b + 4);
        maybeFlush();
    }
    void byte(unsigned char c) {
        buf_.push_back(c);
        maybeFlush();
    }
    void flush() {
        // The result is kept by out_, so a failed write shows in out.ok() only after a flush.
        out_.write(buf_.data(), buf_.size());
        buf_.clear();
    }

private:
    void maybeFlush() {
        // The limit is 1 MiB. It is tested after each value, so the buffer exceeds it by at most
        // three bytes.
        if (buf_.size() >= (1u << 20))
            flush();
    }
    WriterOutput& out_;
    bool swap_;
    std::vector<unsigned char> buf_;
};

} // namespace

void writePly(TriMesh& m, WriterOutput& out, const WriteOptions& o, bool binary, bool bigEndian) {
    if (o.normals)
        m.computeNormals();
    // Decided after computeNormals, which may leave the array empty; the header must not promise
    // normals that the body lacks.
    const bool normals = o.normals && !m.normals.empty();
    const bool colors = !m.colors.empty();
    const bool conf = !m.confidences.empty();
    // Grid and strips exclude each other, and needFaces runs only when neither is used.
    const bool grid = o.grid && !m.rangegrid.empty();
    const bool strips = !grid && !m.tristrips.empty();
    if (!grid && !strips)
        m.needFaces();
    const int nv = static_cast<int>(m.vertices.size());

    out.print("ply\nformat %s 1.0\n",
              !binary ? "ascii" : (bigEndian ? "binary_big_endian" : "binary_little_endian"));
    if (grid)
        out.print("obj_info num_cols %d\nobj_info num_rows %d\n", m.gridcols, m.gridrows);
    out.print("element vertex %lu\n", static_cast<unsigned long>(nv));
    out.print("property float x\nproperty float y\nproperty float z\n");
    if (normals)
        out.print("property float nx\nproperty float ny\nproperty float nz\n");
    if (colors) {
        const char* type = o.floatColors ? "float" : "uchar";
        out.print("property %s diffuse_red\nproperty %s diffuse_green\nproperty %s diffuse_blue\n",
                  type, type, type);
    }
    if (conf)
        out.print("property float confidence\n");
    if (grid) {
        out.print("element range_grid %d\nproperty list uchar int vertex_indices\n",
                  m.gridcols * m.gridrows);
    } else if (strips) {
        // All strips go into a single list with an int count, because a uchar count would stop at
        // 255.
        out.print("element tristrips 1\nproperty list int int vertex_indices\n");
    } else if (!m.faces.empty()) {
        // A bare point cloud gets no face element, and the face loop in the body then writes
        // nothing.
        out.print("element face %lu\nproperty list uchar int vertex_indices\n",
                  static_cast<unsigned long>(m.faces.size()));
    }
    out.print("end_header\n");

    if (!binary) {
        for (int i = 0; i < nv && out.ok(); ++i) {
            const auto& p = m.vertices[i];
            out.print("%.7g %.7g %.7g", p[0], p[1], p[2]);
            if (normals)
                out.print(" %.7g %.7g %.7g", m.normals[i][0], m.normals[i][1], m.normals[i][2]);
            if (colors) {
                const auto& c = m.colors[i];
                if (o.floatColors)
                    out.print(" %.7g %.7g %.7g", c[0], c[1], c[2]);
                else
                    out.print(" %d %d %d", colorByte(c[0]), colorByte(c[1]), colorByte(c[2]));
            }
            if (conf)
                out.print(" %.7g", m.confidences[i]);
            out.print("\n");
        }
        if (grid) {
            // A cell is a list of length 0 or 1, so empty cells keep their place in the grid.
            for (int g : m.rangegrid) {
                if (g < 0)
                    out.print("0\n");
                else
                    out.print("1 %d\n", g);
            }
        } else if (strips) {
            // The count is the size of the stored array, while the body writes a strip's indices
            // followed by -1. The two agree as long as a strip takes one entry more than its
            // indices in that array: four indices make five entries either way.
            out.print("%lu ", static_cast<unsigned long>(m.tristrips.size()));
            forEachStrip(m.tristrips, nv, [&](const int* s, int n) {
                for (int j = 0; j < n; ++j)
                    out.print("%d ", s[j]);
                out.print("%d ", -1);
            });
            out.print("\n");
        } else {
            for (const auto& f : m.faces) {
                if (!out.ok())
                    break;
                out.print("3 %d %d %d\n", f[0], f[1], f[2]);
            }
        }
        return;
    }

    // Created after the header has been printed, so no body bytes can precede it.
    BinaryBody body(out, bigEndian);
    for (int i = 0; i < nv && out.ok(); ++i) {
        for (int a = 0; a < 3; ++a)
            body.put(m.vertices[i][a]);
        if (normals)
            for (int a = 0; a < 3; ++a)
                body.put(m.normals[i][a]);
        if (colors) {
            for (int a = 0; a < 3; ++a) {
                // Must follow the type named in the header: four bytes per channel as float, one
                // as uchar.
                if (o.floatColors)
                    body.put(m.colors[i][a]);
                else
                    body.byte(static_cast<unsigned char>(colorByte(m.colors[i][a])));
            }
        }
        if (conf)
            body.put(m.confidences[i]);
    }
    if (grid) {
        for (int g : m.rangegrid) {
            if (g < 0) {
                body.byte(0);
            } else {
                body.byte(1);
                body.put(g);
            }
        }
    } else if (strips) {
        // Written as a full int to match the "list int int" header, unlike the one-byte counts
        // used for grid cells and faces.
        body.put(static_cast<int>(m.tristrips.size()));
        forEachStrip(m.tristrips, nv, [&](const int* s, int n) {
            for (int j = 0; j < n; ++j)
                body.put(s[j]);
            body.put(-1);
        });
    } else {
        for (const auto& f : m.faces) {
            if (!out.ok())
                break;
            // A face takes 13 bytes: one for the count and three ints of four.
            body.byte(3);
            for (int k = 0; k < 3; ++k)
                body.put(f[k]);
        }
    }
}

} // namespace trimesh
