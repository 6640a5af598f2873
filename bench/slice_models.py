#!/usr/bin/env python3
"""Writes the whole-slice comparison's models as binary STL files into a folder.

- elephant100.stl: CGAL's refined elephant times 100 (88,928 triangles, mm).
- bunny100.stl: CGAL's bunny00 times 100 (75,408 triangles).
- elephant_x16.stl: elephant100 with every triangle cut into four, twice
  (1,422,848 triangles), as bench_slicecli_elephant_x16 builds it.
- lever.stl: a lever-like CAD part built here (see lever_mesh).

The meshes come from Debian's libcgal-dev data archive; corners are rounded to
single precision the way the C++ fixtures round them, so every build slices
the same bytes. Usage: slice_models.py OUTPUT_FOLDER
"""

import math
import os
import struct
import sys
import tarfile

CGAL_DATA = "/usr/share/doc/libcgal-dev/data.tar.gz"


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def cgal_mesh(name):
    with tarfile.open(CGAL_DATA) as archive:
        text = archive.extractfile(f"data/meshes/{name}.off").read().decode()
    words = text.split()
    if words[0] != "OFF":
        raise SystemExit(f"{name}.off: not an OFF file")
    vertex_count, face_count = int(words[1]), int(words[2])
    at = 4
    vertices = []
    for _ in range(vertex_count):
        vertices.append(tuple(f32(float(w)) for w in words[at:at + 3]))
        at += 3
    faces = []
    for _ in range(face_count):
        if words[at] != "3":
            raise SystemExit(f"{name}.off: a face is not a triangle")
        faces.append((int(words[at + 1]), int(words[at + 2]), int(words[at + 3])))
        at += 4
    return vertices, faces


def scaled(vertices, factor):
    # float * float rounds once: the double product of two singles is exact.
    return [tuple(f32(c * factor) for c in v) for v in vertices]


def subdivided(vertices, faces):
    """Every triangle into four at its edge midpoints (shared by neighbours)."""
    vertices = list(vertices)
    midpoints = {}

    def midpoint(a, b):
        key = (min(a, b), max(a, b))
        index = midpoints.get(key)
        if index is None:
            index = len(vertices)
            midpoints[key] = index
            va, vb = vertices[a], vertices[b]
            vertices.append(tuple(f32(f32(va[k] + vb[k]) * 0.5) for k in range(3)))
        return index

    out = []
    for a, b, c in faces:
        ab, bc, ca = midpoint(a, b), midpoint(b, c), midpoint(c, a)
        out += [(a, ab, ca), (ab, b, bc), (ca, bc, c), (ab, bc, ca)]
    return vertices, out


def lever_mesh():
    """A lever as CAD programs export one: 188 mm long, 42.4 mm tall.

    Its outline is two bosses (radius 14 and 8 mm, 166 mm apart) joined by
    their outer tangents, the arcs cut into 112 and 81 short segments. Each cap
    is fanned from one corner into long slivers, each side face is split by
    its diagonal into two triangles: 776 triangles in all.
    """
    r_big, r_small, length, height = 14.0, 8.0, 188.0, 42.4
    cx_big, cx_small = r_big, length - r_small
    distance = cx_small - cx_big
    # The outer tangents touch both circles at the angle +-phi from the x axis.
    phi = math.acos((r_big - r_small) / distance)
    big_segments, small_segments = 112, 81
    outline = []
    # Big boss: from phi round the far side to -phi (counter-clockwise).
    for i in range(big_segments + 1):
        t = phi + (2 * math.pi - 2 * phi) * i / big_segments
        outline.append((cx_big + r_big * math.cos(t), r_big + r_big * math.sin(t)))
    # Small boss: from -phi round its far side to +phi; its ends are corners
    # of their own, the tangents being the straight sides between the bosses.
    for i in range(small_segments + 1):
        t = -phi + 2 * phi * i / small_segments
        outline.append((cx_small + r_small * math.cos(t), r_big + r_small * math.sin(t)))
    outline = [(f32(x), f32(y)) for x, y in outline]
    n = len(outline)
    vertices = [(x, y, 0.0) for x, y in outline] + [(x, y, f32(height)) for x, y in outline]
    faces = []
    for i in range(1, n - 1):  # bottom, seen from below
        faces.append((0, i + 1, i))
    for i in range(1, n - 1):  # top
        faces.append((n, n + i, n + i + 1))
    for i in range(n):  # sides, each quad split by its diagonal
        j = (i + 1) % n
        faces.append((i, j, n + j))
        faces.append((i, n + j, n + i))
    return vertices, faces


def write_stl(path, vertices, faces):
    with open(path + ".part", "wb") as out:
        out.write(b" " * 80)
        out.write(struct.pack("<I", len(faces)))
        record = struct.Struct("<12fH")
        for face in faces:
            corners = [c for index in face for c in vertices[index]]
            out.write(record.pack(0.0, 0.0, 0.0, *corners, 0))
    os.replace(path + ".part", path)


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: slice_models.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    if not os.path.exists(CGAL_DATA):
        raise SystemExit(f"{CGAL_DATA} is missing: install libcgal-dev")
    elephant = cgal_mesh("refined_elephant")
    elephant = (scaled(elephant[0], 100.0), elephant[1])
    write_stl(os.path.join(folder, "elephant100.stl"), *elephant)
    bunny = cgal_mesh("bunny00")
    write_stl(os.path.join(folder, "bunny100.stl"), scaled(bunny[0], 100.0), bunny[1])
    x16 = subdivided(*subdivided(*elephant))
    write_stl(os.path.join(folder, "elephant_x16.stl"), *x16)
    write_stl(os.path.join(folder, "lever.stl"), *lever_mesh())


if __name__ == "__main__":
    main()
