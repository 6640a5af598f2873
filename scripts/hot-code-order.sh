#!/usr/bin/env bash
# Writes tools/slicecli/hot-code.ld: the functions slices run (those that more
# slices without support run first), which the Release link of slicecli
# places together ahead of the rest of its code. The kernel maps a program's
# code in blocks of several pages around each page it runs, so functions that
# run, scattered among those that never do, kept most of the code resident;
# gathered, they fill a few megabytes less.
#
#   scripts/hot-code-order.sh SLICECLI MODEL_DIR
#
# SLICECLI: a Release build of slicecli (functions in sections of their own).
# MODEL_DIR: holds elephant100.stl, bunny100.stl and lever.stl. Each slice runs
# under valgrind's callgrind (a few minutes each, in parallel). Rerun it when
# the engine's code has changed much: a function missing from the list still
# links, only among the code that seldom runs.
set -euo pipefail
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [[ $# -ne 2 ]]; then
    echo "usage: $0 SLICECLI MODEL_DIR" >&2
    exit 2
fi
slicecli="$(realpath "$1")"
models="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The slices without support first: what they run comes first in the order.
plain=4
slices=(
    "elephant100 --threads 1"
    "elephant100 --threads 8"
    "bunny100 --threads 1"
    "lever --threads 1 --set skirt_loops=0"
    "elephant100 --threads 1 --set enable_support=1 --set support_type=normal(auto)"
    "elephant100 --threads 1 --set enable_support=1 --set support_type=tree(auto) --set support_style=tree_slim"
    "elephant100 --threads 1 --set enable_support=1 --set support_type=tree(auto) --set support_style=organic"
)
index=0
for slice in "${slices[@]}"; do
    read -r -a words <<<"$slice"
    valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/run$index.out" \
        "$slicecli" "$models/${words[0]}.stl" -o "$work/run$index.gcode" "${words[@]:1}" \
        >"$work/run$index.log" 2>&1 &
    index=$((index + 1))
done
wait

runs=()
for ((i = 0; i < index; ++i)); do
    runs+=("$work/run$i.out")
done
python3 - "$slicecli" "$repo_root/tools/slicecli/hot-code.ld" "$plain" "${runs[@]}" <<'PY'
import collections, os, re, sys

program, out = os.path.basename(sys.argv[1]), sys.argv[2]
plain, runs = int(sys.argv[3]), sys.argv[4:]
cost = collections.Counter()
runs_of = collections.Counter()
plain_runs_of = collections.Counter()
name_re = re.compile(r'^(ob|fn|cob|cfn|cfi|cfl|fi|fe|fl)=\((\d+)\)(?: (.*))?$')
for number, run in enumerate(runs):
    seen = set()
    names = {'ob': {}, 'fn': {}}
    own = False
    function = None
    skip_next = False
    with open(run) as f:
        for line in f:
            line = line.rstrip('\n')
            m = name_re.match(line)
            if m:
                kind, key, name = m.groups()
                table = names['ob'] if kind in ('ob', 'cob') else names['fn'] if kind in ('fn', 'cfn') else None
                if table is not None and name is not None:
                    table[key] = name
                if kind == 'ob':
                    own = os.path.basename(names['ob'][key]) == program
                elif kind == 'fn':
                    # Callgrind marks a recursive function's deeper levels name'2, name'3...
                    function = re.sub(r"'\d+$", '', names['fn'][key]) if own else None
                    if function is not None and function not in seen:
                        seen.add(function)
                        runs_of[function] += 1
                        plain_runs_of[function] += number < plain
                continue
            if line.startswith('calls='):
                skip_next = True  # the next line is the call's inclusive cost
                continue
            if line and (line[0].isdigit() or line[0] in '+-*'):
                if skip_next:
                    skip_next = False
                    continue
                fields = line.split()
                if function is not None and len(fields) >= 2:
                    cost[function] += int(fields[1])
if not runs_of:
    sys.exit('no function of ' + program + ' in the runs')


# Complete and base object constructors (C1, C2) and destructors (D1, D2) that
# are the same code share one section named after either.
structor_re = re.compile(r'([CD])([12])E')


def sections(symbol):
    # A function's rarely taken part is split off into .text.unlikely.<name>.
    if symbol.endswith('.cold'):
        return ['.text.unlikely.' + symbol[:-len('.cold')]]
    names = ['.text.' + symbol]
    m = structor_re.search(symbol)
    if m:
        twin = symbol[:m.start(2)] + ('2' if m.group(2) == '1' else '1') + symbol[m.end(2):]
        names.append('.text.' + twin)
    return names


# Symbols only: valgrind's own entries ("(below main)") name no section.
symbol_re = re.compile(r'^[A-Za-z0-9_.$]+$')
# What more slices without support run first, then what more slices run, the
# busiest first: a slice maps little of the code that only other slices run.
ordered = sorted((s for s in runs_of if symbol_re.match(s)),
                 key=lambda s: (-plain_runs_of[s], -runs_of[s], -cost[s], s))
with open(out, 'w') as f:
    f.write('/* Generated by scripts/hot-code-order.sh: the functions that slices of the\n'
            '   reference models run, those more slices without support run first, placed\n'
            '   ahead of the rest of the code. */\n'
            'SECTIONS\n{\n  .text.hot :\n  {\n')
    for symbol in ordered:
        for name in sections(symbol):
            f.write('    *(' + name + ')\n')
    f.write('  }\n}\nINSERT BEFORE .text;\n')
print(f'{len(ordered)} functions -> {out}')
PY
