#!/usr/bin/env bash
# The whole test suite: the normal build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the same suite built for 32-bit x86, and the demo level baked by
# both builds with both sector walks and 1 and 2 threads, which must give one level file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)

# Each step's heading, with the minutes and seconds the run has taken so far.
step() { printf '== %s (at %dm%02ds) ==\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }

step "build and test (release)"
scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$jobs"

step "build and test (address + undefined behaviour sanitizers)"
# -O1, the sanitizers' usual level, and line tables only (all a report needs): the instrumented
# tree then compiles in half the time of -O2 -g.
scripts/build.sh build-asan -DVELTRANE_SANITIZE=ON -DVELTRANE_BENCH=OFF -DVELTRANE_EDITOR=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
# Processes that open and close the plug-in module while the compute device's worker threads are
# alive make LeakSanitizer stop with a fatal error of its own at exit (not a leak report); those
# tests run with address and undefined-behaviour checks but without the exit-time leak scan.
unloading='^(PluginTest|VeltraneCliTest)\.'
export UBSAN_OPTIONS=print_stacktrace=1
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs" -E "$unloading"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j"$jobs" -R "$unloading"

step "build and test (32-bit)"
# The release build's -O2 with line tables only: debug information never changes the code, and
# the full kind makes the heaviest test files compile a third slower.
scripts/build.sh build32 -DVELTRANE_M32=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
skip32=()
if [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
    # The emulator runs the 32-bit programs here, tens of times slower: the README's walk-through
    # and pictures and the demo's glTF, which bake the demo at full settings, are left to the
    # 64-bit run (the demo's 32-bit bakes follow in the next step).
    skip32=(-E '^(Readme\.(WalkThroughRunsAsWritten|DemoPicturesTakeTheGivenSize)|ExportCliTest\.DemoWritesAValidGlbOfItsBakedLevel)$')
fi
ctest --test-dir build32 --output-on-failure -j"$jobs" "${skip32[@]}"

step "the same light from every build"
scripts/same-light.sh build/bin/veltrane build32/bin/veltrane

if [ -x scripts/fuzz.sh ]; then
    step "fuzzing (fixed number of runs per harness)"
    scripts/fuzz.sh
fi

echo "all tests passed in $((SECONDS / 60))m$((SECONDS % 60))s"
