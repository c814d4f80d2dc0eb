#!/usr/bin/env bash
# Sets up, builds, and runs the whole test suite: the normal build with warnings
# as errors, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# and each fuzz target for a bounded time.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
jobs=$(nproc)

cmake -S "$here" -B "$here/build" -G Ninja -DVOLGAUGE_WERROR=ON >/dev/null
cmake --build "$here/build" -j "$jobs"
ctest --test-dir "$here/build" --output-on-failure -j "$jobs"

cmake -S "$here" -B "$here/build-sanitize" -G Ninja -DVOLGAUGE_WERROR=ON -DVOLGAUGE_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$here/build-sanitize" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$here/build-sanitize" --output-on-failure -j "$jobs"

if [[ -f "$here/fuzz/CMakeLists.txt" ]]; then
    "$here/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}"
fi
