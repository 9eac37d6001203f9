#!/usr/bin/env bash
# Writes and bakes the demo level with every `veltrane` given (for example the 64-bit and the
# 32-bit build), each with the AVX2 and the baseline sector walk and with 1 and 2 worker threads,
# and fails unless every saved level file is the same, byte for byte.
#
#   scripts/same-light.sh [--full] build/bin/veltrane build32/bin/veltrane
#
# The bakes take fewer rays and bounces than the demo's defaults: every pass, light kind and the
# cleave still run, and the bits of each ray set are fingerprinted by the test suites, so the
# full counts would only repeat the same arithmetic (under the 32-bit emulator, for minutes).
# --full bakes with the demo's own settings.
set -euo pipefail

settings=(--set sky_emissive_ray_count=256 --set indirect_ray_count=256 --set indirect_bounces=2)
if (($# > 0)) && [ "$1" = --full ]; then
    settings=()
    shift
fi
if (($# == 0)); then
    echo "usage: scripts/same-light.sh [--full] VELTRANE..." >&2
    exit 2
fi
if ! grep -qw avx2 /proc/cpuinfo 2>/dev/null; then
    echo "same-light: this CPU has no AVX2; the AVX2 runs take the baseline walk as well"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One bake into $work/RUN: `veltrane demo` with the walk, the thread count and the settings; its
# output goes to $work/RUN.log and its exit status to $work/RUN.status.
bake() {
    local exe=$1 walk=$2 threads=$3 run=$4 cpu="" status=0
    if [ "$walk" = baseline ]; then cpu=baseline; fi
    VELTRANE_CPU="$cpu" "$exe" demo "$work/$run" --threads "$threads" --size 16x16 \
        ${settings[@]+"${settings[@]}"} >"$work/$run.log" 2>&1 || status=$?
    echo "$status" >"$work/$run.status"
}

names=()
for exe in "$@"; do
    # The two single-threaded bakes side by side, so that both cores work; then the others.
    start=$SECONDS
    bake "$exe" avx2 1 "${#names[@]}" &
    bake "$exe" baseline 1 "$((${#names[@]} + 1))" &
    wait
    bake "$exe" avx2 2 "$((${#names[@]} + 2))"
    bake "$exe" baseline 2 "$((${#names[@]} + 3))"
    names+=("$exe, AVX2 walk, 1 thread" "$exe, baseline walk, 1 thread"
        "$exe, AVX2 walk, 2 threads" "$exe, baseline walk, 2 threads")
    echo "same-light: $exe: 4 bakes in $((SECONDS - start)) s"
done

failed=0
reference=""
for run in "${!names[@]}"; do
    name=${names[$run]}
    level="$work/$run/demo.level.json"
    if [ "$(cat "$work/$run.status")" != 0 ]; then
        echo "same-light: $name: the demo failed:" >&2
        cat "$work/$run.log" >&2
        failed=1
    elif [ -z "$reference" ]; then
        reference=$run
        echo "same-light: $name: $(sha256sum <"$level" | cut -c1-16)"
    elif cmp -s "$work/$reference/demo.level.json" "$level"; then
        echo "same-light: $name: the same bytes"
    else
        echo "same-light: $name: DIFFERS from ${names[$reference]}:" \
            "$(cmp "$work/$reference/demo.level.json" "$level" | head -n 1)" >&2
        failed=1
    fi
done

if ((failed)); then
    echo "same-light: the builds do not give the same light" >&2
    exit 1
fi
echo "same-light: ${#names[@]} bakes, one level file"
