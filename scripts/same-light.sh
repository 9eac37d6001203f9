#!/usr/bin/env bash
# Writes and bakes the demo level with every `veltrane` given (for example the 64-bit and the
# 32-bit build), each with the AVX2 and the baseline sector walk and with 1 and 2 worker threads,
# and fails unless every saved level file is the same, byte for byte.
#
#   scripts/same-light.sh build/bin/veltrane build32/bin/veltrane
set -euo pipefail

if (($# == 0)); then
    echo "usage: scripts/same-light.sh VELTRANE..." >&2
    exit 2
fi
if ! grep -qw avx2 /proc/cpuinfo 2>/dev/null; then
    echo "same-light: this CPU has no AVX2; the AVX2 runs take the baseline walk as well"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

reference=""
referenceName=""
failed=0
run=0
for exe in "$@"; do
    for walk in avx2 baseline; do
        for threads in 1 2; do
            run=$((run + 1))
            name="$exe, $walk walk, $threads thread(s)"
            dir="$work/$run"
            cpu=""
            if [ "$walk" = baseline ]; then cpu=baseline; fi
            start=$SECONDS
            if ! VELTRANE_CPU="$cpu" "$exe" demo "$dir" --threads "$threads" --size 16x16 \
                >"$work/$run.log" 2>&1; then
                echo "same-light: $name: the demo failed:" >&2
                cat "$work/$run.log" >&2
                failed=1
                continue
            fi
            level="$dir/demo.level.json"
            took="$((SECONDS - start)) s"
            if [ -z "$reference" ]; then
                reference=$level
                referenceName=$name
                echo "same-light: $name: $(sha256sum <"$level" | cut -c1-16)… ($took)"
            elif cmp -s "$reference" "$level"; then
                echo "same-light: $name: the same bytes ($took)"
            else
                echo "same-light: $name: DIFFERS from $referenceName:" \
                    "$(cmp "$reference" "$level" | head -n 1)" >&2
                failed=1
            fi
        done
    done
done

if ((failed)); then
    echo "same-light: the builds do not give the same light" >&2
    exit 1
fi
echo "same-light: $run bakes, one level file"
