#!/usr/bin/env python3
"""Whole slices with slicecli, this tree against another revision, run in turn.

Builds slicecli (Release) here and in a detached worktree of the other
revision (68bdef5 unless --base says otherwise), writes the models with
bench/slice_models.py, then slices every case with each build in alternation
(the order flips every round, so a drift of the machine's speed hits both
alike) and prints the medians of wall time and peak memory (the child's
ru_maxrss), their ratios, the speed-up from one thread to the most threads
asked for, the load average while it ran, and whether the two builds wrote
the same G-code from its third line on (the header carries the version); a
line also tells when this tree's G-code differs between thread counts.

A case is a model name, optionally with settings: "elephant100",
"elephant100:enable_support=1", "elephant100:seam_position=back,wall_loops=3"
(--cases takes several, separated by spaces).
The lever always slices without its skirt (skirt_loops=0). Models:
elephant100, bunny100, elephant_x16, lever (see bench/slice_models.py).

Example (the issue's series; pin the runs to quiet cores with --cpus):
    python3 bench/compare_slices.py --runs 5 --threads 1,8 --cpus 0-7
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_CASES = ["elephant100", "bunny100", "lever", "elephant_x16"]


def build_slicecli(tree, jobs):
    build = os.path.join(tree, "build", "release")
    script = (
        "set -e; source scripts/env.sh; "
        f"[ -f {build}/build.ninja ] || cmake -S . -B {build} -G Ninja "
        "-DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER_LAUNCHER=ccache "
        "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null; "
        f"cmake --build {build} -j {jobs} --target slicecli >/dev/null")
    subprocess.run(["bash", "-c", script], cwd=tree, check=True)
    return os.path.join(build, "tools", "slicecli", "slicecli")


def base_tree(work, revision):
    commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--verify", revision + "^{commit}"],
                            check=True, capture_output=True, text=True).stdout.strip()
    tree = os.path.join(work, "base-" + commit[:12])
    if not os.path.isdir(tree):
        subprocess.run(["git", "-C", ROOT, "worktree", "add", "--detach", tree, commit],
                       check=True, stdout=subprocess.DEVNULL)
    return tree


def parse_case(text):
    model, _, settings = text.partition(":")
    pairs = [s for s in settings.split(",") if s]
    if model == "lever" and not any(p.startswith("skirt_loops=") for p in pairs):
        pairs.append("skirt_loops=0")
    return model, pairs


def run_once(slicecli, model_path, output, threads, settings, cpus):
    command = [slicecli, model_path, "-o", output, "--threads", str(threads), "--quiet"]
    for pair in settings:
        command += ["--set", pair]
    if cpus:
        command = ["taskset", "-c", cpus] + command
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    errors = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if status != 0:
        raise SystemExit(f"{' '.join(command)} failed:\n{errors}")
    return seconds, usage.ru_maxrss


def same_gcode(a, b):
    """None when equal from line 3 on, else the first differing line's number."""
    with open(a, "rb") as fa, open(b, "rb") as fb:
        for number, (la, lb) in enumerate(zip(fa, fb), 1):
            if number >= 3 and la != lb:
                return number
        rest_a, rest_b = fa.read(), fb.read()
    return None if rest_a == rest_b else number + 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--base", default="68bdef5", help="revision to compare with")
    parser.add_argument("--runs", type=int, default=5, help="runs of each build per case")
    parser.add_argument("--threads", default="1,8", help="thread counts, comma-separated")
    parser.add_argument("--cases", nargs="+", default=DEFAULT_CASES, help="cases to slice")
    parser.add_argument("--cpus", default="", help="taskset CPU list for the runs")
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "compare"))
    parser.add_argument("--jobs", default=os.environ.get("PLYVEX_JOBS", "4"))
    parser.add_argument("--no-build", action="store_true", help="use the builds as they are")
    args = parser.parse_args()

    cases = [parse_case(c) for c in args.cases]
    thread_counts = [int(t) for t in args.threads.split(",")]
    os.makedirs(args.work, exist_ok=True)

    trees = {"base": base_tree(args.work, args.base), "this": ROOT}
    binaries = {}
    for name, tree in trees.items():
        slicecli = os.path.join(tree, "build", "release", "tools", "slicecli", "slicecli")
        binaries[name] = slicecli if args.no_build else build_slicecli(tree, args.jobs)

    models = os.path.join(args.work, "models")
    wanted = {model for model, _ in cases}
    if not all(os.path.exists(os.path.join(models, m + ".stl")) for m in wanted):
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "slice_models.py"), models],
                       check=True)

    load_before = os.getloadavg()
    print(f"base {args.base} ({trees['base']}) against this tree; {args.runs} runs each, "
          f"in turn; cpus {args.cpus or 'any'}; load average {load_before[0]:.1f}")
    header = (f"{'case':40} {'thr':>3} {'base s':>8} {'this s':>8} {'ratio':>6} "
              f"{'base MiB':>9} {'this MiB':>9} {'ratio':>6}  gcode")
    print(header)
    medians = {}
    for model, settings in cases:
        label = model + (":" + ",".join(settings) if settings else "")
        model_path = os.path.join(models, model + ".stl")
        for threads in thread_counts:
            samples = {"base": [], "this": []}
            outputs = {n: os.path.join(args.work, f"{n}-{threads}.gcode") for n in samples}
            for round_ in range(args.runs):
                order = ["base", "this"] if round_ % 2 == 0 else ["this", "base"]
                for name in order:
                    samples[name].append(run_once(binaries[name], model_path, outputs[name],
                                                  threads, settings, args.cpus))
            line = same_gcode(outputs["base"], outputs["this"])
            seconds = {n: statistics.median(s for s, _ in v) for n, v in samples.items()}
            rss = {n: statistics.median(r for _, r in v) / 1024 for n, v in samples.items()}
            medians[(label, threads)] = seconds
            print(f"{label:40} {threads:3} {seconds['base']:8.3f} {seconds['this']:8.3f} "
                  f"{seconds['this'] / seconds['base']:6.3f} {rss['base']:9.1f} "
                  f"{rss['this']:9.1f} {rss['this'] / rss['base']:6.3f}  "
                  + ("same" if line is None else f"differs at line {line}"), flush=True)
        for threads in thread_counts[1:]:
            first = os.path.join(args.work, f"this-{thread_counts[0]}.gcode")
            line = same_gcode(first, os.path.join(args.work, f"this-{threads}.gcode"))
            if line is not None:
                print(f"{label}: this tree's G-code on {threads} threads differs from that on "
                      f"{thread_counts[0]} at line {line}", flush=True)
    if len(thread_counts) > 1:
        low, high = min(thread_counts), max(thread_counts)
        print(f"speed-up {low} -> {high} threads (medians):")
        for model, settings in cases:
            label = model + (":" + ",".join(settings) if settings else "")
            one, many = medians[(label, low)], medians[(label, high)]
            print(f"  {label:38} base {one['base'] / many['base']:5.2f}x   "
                  f"this {one['this'] / many['this']:5.2f}x")
    load_after = os.getloadavg()
    print(f"load average at the end {load_after[0]:.1f} (1 min), {load_after[1]:.1f} (5 min)")


if __name__ == "__main__":
    main()
