#!/usr/bin/env bash
# Checks that the code keeps its layers: every #include of the sources
# under engine/, engine_api/, baseline/, meshlib/, interfaces/ and testing/
# must point at the file's own layer or one below it in the layer table
# (cmake/PlyvexLayers.cmake). Prints every forbidden edge and fails if any.
# An #include <...> counts where it names one of our files (through the
# include roots: the repository, meshlib/include, interfaces, engine_api/include).
#
# A public facetweave header (meshlib/include/facetweave, msbase) belongs to
# the area whose source has its name, else to mesh.
#
# Besides the table: interfaces/ (host stand-ins) may be used by every layer
# and uses nothing of ours; testing/ (shared test helpers) may be used by
# tests only and uses only interfaces/; a test (a file under a tests/ folder)
# may use its whole area, lower layers and their test helpers, while other
# code never includes a test file.
set -euo pipefail
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec python3 - "$repo_root" <<'PY'
import os
import re
import sys

root = sys.argv[1]
table_file = os.path.join(root, "cmake", "PlyvexLayers.cmake")

# The implementation files (not headers) in the root of geometry build the
# primitives' operations on the clipper and its operations; the primitives'
# headers stay below the clipper.
SOURCE_ONLY_EDGES = {("geometry", "geometry/clipper"), ("geometry", "geometry/order"),
                     ("geometry", "geometry/ops")}
GEOMETRY_LEVELS = {"clipper", "order", "ops"}
SOURCE_EXT = (".cpp", ".cc")
CHECKED_EXT = (".cpp", ".cc", ".hpp", ".h", ".inl", ".ipp")
SCANNED = ["engine", "engine_api", "baseline", "meshlib", "interfaces", "testing"]
INCLUDE_ROOTS = ["", "meshlib/include", "interfaces", "engine_api/include"]


def read_table():
    rows = {}
    text = re.sub(r"#.*", "", open(table_file, encoding="utf-8").read())
    for m in re.finditer(r"plyvex_layer\(\s*([^\s)]+)([^)]*)\)", text):
        name, rest = m.group(1), m.group(2).split()
        if rest and rest[0] != "DEPENDS":
            sys.exit(f"check-layers: bad row for {name} in {table_file}")
        if name in rows:
            sys.exit(f"check-layers: two rows for {name} in {table_file}")
        rows[name] = rest[1:]
    for name, deps in rows.items():
        for d in deps:
            if d not in rows:
                sys.exit(f"check-layers: {name} depends on {d}, which has no row")
    return rows


def closures(rows):
    below = {}
    visiting = set()

    def walk(name):
        if name in below:
            return below[name]
        if name in visiting:
            sys.exit(f"check-layers: the layer table has a cycle through {name}")
        visiting.add(name)
        out = set()
        for d in rows[name]:
            out.add(d)
            out |= walk(d)
        visiting.discard(name)
        below[name] = out
        return out

    for name in rows:
        walk(name)
    return below


def layer_of(rel):
    """(layer, is_test) of a repository-relative path, or (None, False)."""
    parts = rel.split("/")
    is_test = "tests" in parts[:-1]
    top = parts[0]
    if top in ("interfaces", "testing", "engine_api", "baseline"):
        return top, is_test
    if top == "engine" and len(parts) > 2:
        area = parts[1]
        if area == "geometry" and len(parts) > 3 and parts[2] in GEOMETRY_LEVELS:
            return f"geometry/{parts[2]}", is_test
        return area, is_test
    if top == "meshlib" and len(parts) > 2:
        if parts[1] == "include":
            if parts[2] == "trimesh":
                return "trimesh", is_test
            return meshlib_header_area(parts[-1]), is_test
        return parts[1], is_test
    return None, False


def meshlib_header_area(name):
    """A public facetweave header belongs to the area whose source shares its
    stem (facetweave/SliceLayerBuilder.h to meshlib/resin/SliceLayerBuilder.cpp);
    the others are the mesh area's."""
    stem = os.path.splitext(name)[0]
    meshlib = os.path.join(root, "meshlib")
    for area in sorted(os.listdir(meshlib)):
        if area != "include" and os.path.isfile(os.path.join(meshlib, area, stem + ".cpp")):
            return area
    return "mesh"


def resolve(src_rel, target, quoted):
    here = [os.path.dirname(src_rel)] if quoted else []
    for base in here + INCLUDE_ROOTS:
        cand = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(os.path.join(root, cand)):
            return cand
    return None


def main():
    rows = read_table()
    below = closures(rows)
    problems = []

    for top in SCANNED:
        top_dir = os.path.join(root, top)
        if top == "engine" and os.path.isdir(top_dir):
            for area in sorted(os.listdir(top_dir)):
                if os.path.isdir(os.path.join(top_dir, area)) and area not in rows:
                    problems.append(f"engine/{area}: no row in cmake/PlyvexLayers.cmake")
        for dirpath, dirnames, filenames in os.walk(top_dir):
            dirnames.sort()
            for fname in sorted(filenames):
                if not fname.endswith(CHECKED_EXT):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, fname), root)
                src, src_test = layer_of(rel)
                if src is None:
                    continue
                if src not in rows and src not in ("interfaces", "testing"):
                    problems.append(f"{rel}: layer {src} has no row in cmake/PlyvexLayers.cmake")
                    continue
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
                for lineno, line in enumerate(lines, 1):
                    m = re.match(r'\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', line)
                    if not m:
                        continue
                    quoted = m.group(1) is not None
                    target = m.group(1) if quoted else m.group(2)
                    dst_rel = resolve(rel, target, quoted)
                    if dst_rel is None:
                        if quoted and target.split("/")[0] in SCANNED:
                            problems.append(f"{rel}:{lineno}: #include \"{target}\" names no file")
                        continue
                    dst, dst_test = layer_of(dst_rel)
                    why = forbidden(rel, src, src_test, dst, dst_test, below)
                    if why:
                        shown = f'"{target}"' if quoted else f"<{target}>"
                        problems.append(f"{rel}:{lineno}: {src} -> {dst}: #include {shown} ({why})")

    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} forbidden include(s)")
        return 1
    print("check-layers: every include keeps to the layers")
    return 0


def forbidden(rel, src, src_test, dst, dst_test, below):
    if dst is None or dst == "interfaces":
        return None
    if dst == "testing":
        return None if (src_test or src == "testing") else "only tests use testing/"
    if src == "interfaces":
        # The host's kernel, scene and voxel stand-ins share the exchange mesh
        # type with facetweave.
        if dst == "trimesh" and rel.startswith(
                ("interfaces/hubcore/", "interfaces/orbiscene/", "interfaces/voxkit/")):
            return None
        return "interfaces use nothing of ours"
    if src == "testing":
        return "testing/ uses interfaces/ only"
    if dst_test and not src_test:
        return "a test file outside tests"
    if src == dst:
        return None
    if src_test:
        area = src.split("/")[0]
        if dst.split("/")[0] == area:
            return None
        lower = set().union(*(below[l] | {l} for l in below if l.split("/")[0] == area))
        return None if dst in lower else "a higher layer"
    if dst in below[src]:
        return None
    if rel.endswith(SOURCE_EXT) and (src, dst) in SOURCE_ONLY_EDGES:
        return None
    return "a higher layer" if src in below.get(dst, ()) else "not below it"


sys.exit(main())
PY
