#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz, makes their seed corpora with the project's generators, and runs each harness for
# a fixed number of inputs. Fails on any finding or build failure.
#
#   scripts/fuzz.sh                 every harness, the default number of runs
#   FUZZ_RUNS=200000 scripts/fuzz.sh level_file resources
#
# FUZZ_RUNS overrides every harness's run count. Findings are kept in build-fuzz/findings/;
# to replay one as a regression test, copy it into fuzz/regressions/<harness>/.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
all_harnesses=(level_file resources cog_script settings bake_cleave)
harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
    harnesses=("${all_harnesses[@]}")
fi

# Runs per harness, sized so that all of them together take a minute or two on two cores.
declare -A runs=(
    [level_file]=20000
    [resources]=10000
    [cog_script]=100000
    [settings]=20000
    [bake_cleave]=3000
)

# Ninja and ccache when present, as scripts/build.sh uses them.
options=(-DCMAKE_CXX_COMPILER=clang++ -DVELTRANE_FUZZ=ON -DVELTRANE_BENCH=OFF -DVELTRANE_EDITOR=OFF
    -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ ! -e "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    options+=(-G Ninja)
fi
if command -v ccache >/dev/null; then
    options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" "${options[@]}" >/dev/null
targets=(fuzz_make_seeds)
for h in "${harnesses[@]}"; do
    if [[ -z "${runs[$h]+x}" ]]; then
        echo "fuzz: unknown harness '$h' (known: ${all_harnesses[*]})" >&2
        exit 2
    fi
    targets+=("fuzz_$h")
done
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

seeds="$build/seeds"
rm -rf "$seeds"
"$build/fuzz/fuzz_make_seeds" "$seeds"

findings="$build/findings"
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for h in "${harnesses[@]}"; do
    n=${FUZZ_RUNS:-${runs[$h]}}
    corpus="$build/corpus/$h"
    mkdir -p "$corpus"
    echo "== fuzz $h: $n runs"
    # New inputs go to the working corpus; seeds and saved regressions are read as well.
    # A fixed seed: the suite explores the same inputs on every run, so CI cannot fail on
    # luck; FUZZ_SEED picks another sequence for longer local runs.
    if "$build/fuzz/fuzz_$h" -seed="${FUZZ_SEED:-1}" -runs="$n" -max_len=8192 -timeout=30 \
        -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/$h-" \
        "$corpus" "$seeds/$h" "fuzz/regressions/$h" >"$build/fuzz-$h.log" 2>&1; then
        grep -E '^stat::number_of_executed_units' "$build/fuzz-$h.log" || true
    else
        echo "fuzz $h: FINDING (log: $build/fuzz-$h.log, inputs in $findings/)" >&2
        tail -n 30 "$build/fuzz-$h.log" >&2
        failed+=("$h")
    fi
done

if ((${#failed[@]})); then
    echo "fuzz: findings in ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: no findings"
