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
scripts/build.sh build-asan -DVELTRANE_SANITIZE=ON -DVELTRANE_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== 32-bit host record layout =="
# A compile is the check: the layout static_asserts hold or the compile fails.
g++ -m32 -std=c++20 -I. -Wall -Wextra -Werror -c tests/layout32/check_host_layout.cpp \
    -o build/check_host_layout32.o

if [ -x scripts/fuzz.sh ]; then
    echo "== fuzzing (fixed number of runs per harness) =="
    scripts/fuzz.sh
fi

echo "all tests passed"
