#!/usr/bin/env bash
# Checks the layers at link level, where check-layers.sh (which reads the
# #include lines) cannot see: a function declared in a lower area's header
# but defined in a higher area. Reads the object files of each area's
# component (<build>/**/CMakeFiles/plyvex_<area>.dir) with nm and fails when
# an area's objects use a symbol that neither the area nor any area below it
# in the layer table (cmake/PlyvexLayers.cmake) defines, while an area of the
# same family (stratum, facetweave) that is not below it does. The geometry
# levels form one component, geometry.
#
#   bash scripts/check-link-layers.sh [BUILD_DIR]   (default: build/test)
#   bash scripts/check-link-layers.sh --self-test   (two tiny areas, one edge)
set -euo pipefail
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [[ "${1:-}" == "--self-test" ]]; then
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/cmake" "$work/build/print/CMakeFiles/plyvex_print.dir" \
        "$work/build/fill/CMakeFiles/plyvex_fill.dir"
    printf '# stratum\nplyvex_layer(print)\nplyvex_layer(fill DEPENDS print)\n' \
        >"$work/cmake/PlyvexLayers.cmake"
    # print calls a function only fill defines: the edge to find.
    printf 'int fill_layer(int);\nint print_layer(int n) { return fill_layer(n) + 1; }\n' \
        >"$work/print.cpp"
    printf 'int print_layer(int);\nint fill_layer(int n) { return n * 2; }\n' \
        >"$work/fill.cpp"
    printf 'int print_layer(int);\nint fill_twice(int n) { return print_layer(n) * 2; }\n' \
        >"$work/fill_ok.cpp"
    c++ -c "$work/print.cpp" -o "$work/build/print/CMakeFiles/plyvex_print.dir/print.cpp.o"
    c++ -c "$work/fill.cpp" -o "$work/build/fill/CMakeFiles/plyvex_fill.dir/fill.cpp.o"
    c++ -c "$work/fill_ok.cpp" -o "$work/build/fill/CMakeFiles/plyvex_fill.dir/fill_ok.cpp.o"
    if out="$(PLYVEX_LAYER_TABLE="$work/cmake/PlyvexLayers.cmake" bash "$0" "$work/build" 2>&1)"; then
        echo "check-link-layers self-test: the upward edge print -> fill was not found" >&2
        exit 1
    fi
    if ! grep -q "print uses fill_layer(int), defined in fill" <<<"$out"; then
        echo "check-link-layers self-test: unexpected report:" >&2
        echo "$out" >&2
        exit 1
    fi
    rm "$work/build/print/CMakeFiles/plyvex_print.dir/print.cpp.o"
    printf 'int print_layer(int n) { return n + 1; }\n' >"$work/print.cpp"
    c++ -c "$work/print.cpp" -o "$work/build/print/CMakeFiles/plyvex_print.dir/print.cpp.o"
    if ! PLYVEX_LAYER_TABLE="$work/cmake/PlyvexLayers.cmake" bash "$0" "$work/build" >/dev/null; then
        echo "check-link-layers self-test: a downward use was reported" >&2
        exit 1
    fi
    echo "check-link-layers self-test: ok"
    exit 0
fi

build="${1:-$repo_root/build/test}"
table="${PLYVEX_LAYER_TABLE:-$repo_root/cmake/PlyvexLayers.cmake}"
exec python3 - "$build" "$table" <<'PY'
import os
import re
import subprocess
import sys

build, table_file = sys.argv[1], sys.argv[2]


def component(name):
    # The geometry levels are folders of one component.
    return name.split("/")[0]


def read_table():
    rows, family_of, family = {}, {}, None
    for line in open(table_file, encoding="utf-8"):
        heading = re.match(r"#\s*(stratum|facetweave)\s*$", line)
        if heading:
            family = heading.group(1)
            continue
        m = re.match(r"\s*plyvex_layer\(\s*([^\s)]+)([^)]*)\)", line)
        if not m:
            continue
        name, rest = m.group(1), m.group(2).split()
        rows[name] = rest[1:] if rest and rest[0] == "DEPENDS" else []
        family_of[component(name)] = family
    return rows, family_of


def below_components(rows):
    below = {}

    def walk(name, seen):
        out = set()
        for d in rows.get(name, []):
            if d in seen:
                sys.exit(f"check-link-layers: the layer table has a cycle through {d}")
            out.add(component(d))
            out |= walk(d, seen | {d})
        return out

    for name in rows:
        below.setdefault(component(name), set()).update(walk(name, {name}))
    for name, lower in below.items():
        lower.discard(name)
    return below


def objects_by_area(areas):
    found = {}
    for dirpath, dirnames, filenames in os.walk(build):
        m = re.search(r"/CMakeFiles/plyvex_([A-Za-z0-9_]+)\.dir(/|$)", dirpath + "/")
        if not m or m.group(1) not in areas:
            continue
        for f in filenames:
            if f.endswith(".o"):
                found.setdefault(m.group(1), []).append(os.path.join(dirpath, f))
    return found


def symbols(files):
    """(defined, undefined) mangled names of the global symbols of `files`."""
    defined, undefined = set(), set()
    out = subprocess.run(["nm", "-P", "-g"] + sorted(files), check=True,
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or parts[0].endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind not in ("w", "v"):
            defined.add(name)
    return defined, undefined - defined


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), check=True,
                         capture_output=True, text=True).stdout.splitlines()
    return dict(zip(names, out))


rows, family_of = read_table()
below = below_components(rows)
files = objects_by_area(set(below))
if not files:
    sys.exit(f"check-link-layers: no object files of any area under {build}; build it first")
defined, undefined = {}, {}
for area, area_files in files.items():
    defined[area], undefined[area] = symbols(area_files)

edges = []
for area in sorted(files):
    allowed = {area} | below[area]
    for name in sorted(undefined[area]):
        if any(name in defined.get(a, ()) for a in allowed):
            continue
        owners = sorted(a for a in files if a not in allowed and
                        family_of.get(a) == family_of.get(area) and name in defined[a])
        if owners:
            edges.append((area, name, owners))

names = demangle([name for _, name, _ in edges])
for area, name, owners in edges:
    print(f"check-link-layers: {area} uses {names.get(name, name)}, defined in "
          f"{', '.join(owners)} (not below {area})")
if edges:
    sys.exit(f"check-link-layers: {len(edges)} upward link edge(s)")
print(f"check-link-layers: {len(files)} areas, no upward link edge")
PY
