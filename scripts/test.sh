#!/usr/bin/env bash
# The whole test suite: the normal build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the 32-bit layout check of the host records.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)

echo "== build and test (release) =="
scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== build and test (address + undefined behaviour sanitizers) =="
scripts/build.sh build-asan -DVELTRANE_SANITIZE=ON -DVELTRANE_BENCH=OFF -DVELTRANE_EDITOR=OFF
# Processes that open and close the plug-in module while the compute device's worker threads are
# alive make LeakSanitizer stop with a fatal error of its own at exit (not a leak report); those
# tests run with address and undefined-behaviour checks but without the exit-time leak scan.
unloading='^(PluginTest|VeltraneCliTest)\.'
export UBSAN_OPTIONS=print_stacktrace=1
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs" -E "$unloading"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j"$jobs" -R "$unloading"

echo "== 32-bit host record layout =="
# A compile is the check: the layout static_asserts hold or the compile fails.
g++ -m32 -std=c++20 -I. -Wall -Wextra -Werror -c tests/layout32/check_host_layout.cpp \
    -o build/check_host_layout32.o

if [ -x scripts/fuzz.sh ]; then
    echo "== fuzzing (fixed number of runs per harness) =="
    scripts/fuzz.sh
fi

echo "all tests passed"
