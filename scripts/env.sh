# Sourced by the build scripts: shared ccache set-up so that clones in other
# folders (CI, worktrees) hit the same cache.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/plyvex-ccache}"
export CCACHE_BASEDIR="$repo_root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
# Precompiled headers: ccache may use them only with these (the header is
# built just before the files that include it).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# Build and test jobs: all cores unless PLYVEX_JOBS lowers it (shared build
# machines).
jobs="$(nproc)"
if [[ -n "${PLYVEX_JOBS:-}" ]]; then
    if [[ ! "$PLYVEX_JOBS" =~ ^[1-9][0-9]*$ ]]; then
        echo "env.sh: PLYVEX_JOBS must be a positive whole number, not '$PLYVEX_JOBS'" >&2
        return 2 2>/dev/null || exit 2
    fi
    jobs="$PLYVEX_JOBS"
fi
