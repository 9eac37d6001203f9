#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh DIR [cmake options...]
# Ninja builds it when installed (scripts/setup.sh installs it), and ccache caches the compiles
# when present; neither is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
# A tree keeps the generator it was made with.
if [ ! -e "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    options+=(-G Ninja)
fi
if command -v ccache >/dev/null; then
    options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Without these ccache compiles the tests, which use a precompiled header, without caching.
    export CCACHE_SLOPPINESS=pch_defines,time_macros
fi
cmake -S . -B "$dir" "${options[@]}" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
