#!/usr/bin/env bash
# Sets up, builds, and runs the whole test suite: VOLGAUGE.COM for DOS, the
# Windows build's suite under Wine, the normal build with warnings as errors
# (with volgauge.exe end to end under Wine and VOLGAUGE.COM in DOSBox), the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz
# target for a bounded time, the Debian package through lintian, and the
# Windows and DOS zips.
set -Eeuo pipefail
trap 'code=$?; echo "${0##*/}: line $LINENO failed (exit $code): $BASH_COMMAND" >&2' ERR
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" --tests || exit
jobs=$(nproc)
# Most end-to-end tests wait on the clock (tones, the box's growth, DOSBox's
# ticks) rather than on the processor, so more of them run at once than there
# are cores; those that measure time against the wall clock run alone.
test_jobs=$((jobs < 3 ? 6 : jobs * 2))
# The closing line's figures, over every suite.
passed=0 failed=0 skipped=0

# The tests that are skipped say why; this tells how many, and the reasons.
report_skips() {
    local log="$1/Testing/Temporary/LastTest.log"
    [[ -f "$log" ]] || return 0
    local count
    # GoogleTest names a skipped test three times (as it ends, and twice in
    # its summary); only the line that ends it carries the time taken.
    count=$(grep -cE '^\[  SKIPPED \] .* \([0-9]+ ms\)$' "$log" || true)
    skipped=$((skipped + count))
    passed=$((passed - count))
    if [[ "$count" -gt 0 ]]; then
        echo "$count tests skipped in $(basename "$1"):"
        grep -A1 ': Skipped$' "$log" | grep -v -e ': Skipped$' -e '^--$' | sort | uniq -c
    fi
}

build_suite() {
    local dir="$1"
    shift
    cmake -S "$here" -B "$dir" -G Ninja -DVOLGAUGE_TESTS=ON -DVOLGAUGE_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

test_suite() {
    local dir="$1" status=0
    ctest --test-dir "$dir" --output-on-failure -j "$test_jobs" | tee "$dir/ctest.log" || status=$?
    # "100% tests passed, 0 tests failed out of 344"
    local counts
    counts=$(sed -n 's/.* \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' "$dir/ctest.log")
    if [[ -n "$counts" ]]; then
        failed=$((failed + ${counts% *}))
        passed=$((passed + ${counts#* } - ${counts% *}))
    fi
    report_skips "$dir"
    return $status
}

run_suite() {
    build_suite "$@"
    test_suite "$1"
}

# Each step says how long it took, so a slow CI run shows where the time went.
step() {
    local name="$1" start=$SECONDS
    shift
    "$@"
    echo "== $name: $((SECONDS - start)) s"
}

dos_build() {
    cmake -S "$here" -B "$here/build-dos" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i386-dos-code16.cmake" -DVOLGAUGE_WERROR=ON >/dev/null
    cmake --build "$here/build-dos" -j "$jobs"
}

# VOLGAUGE.COM and the tests' DOS tools, 16-bit code for a 386 under DOS,
# warnings as errors; tested in DOSBox with the suite below.
step "DOS build" dos_build

sanitizer_options=(-DVOLGAUGE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)

# The suites' tests mostly wait on the clock (tones, the box's growth,
# DOSBox's ticks) and leave most of the processors idle, while the builds
# are all processor: a later step's build runs beside a suite's tests at the
# idle scheduling class, so it takes only the time the tests leave unused, and
# a test that wakes has its processor at once. (Beside the Windows suite, or
# beside another build, even the idle class slowed the Windows build by a
# fifth and its tests under Wine to twice their time: a build goes only beside
# the Linux and sanitizer suites' tests.) It runs as a process group of its
# own (job control on for its start), so that a run that ends early ends it.
tests_with_build_beside() {
    local dir="$1" log="$2" status=0
    shift 2
    set -m
    (chrt --idle --pid 0 "$BASHPID" && "$@") </dev/null >"$log" 2>&1 &
    local builder=$!
    set +m
    trap 'kill -- -'"$builder"' 2>/dev/null || true' EXIT
    test_suite "$dir" || status=$?
    local tests_done=$SECONDS
    if ! wait "$builder"; then
        cat "$log"
        echo "the build beside the tests failed: $*" >&2
        return 1
    fi
    echo "the build beside the tests (${log##*/}) went on $((SECONDS - tests_done)) s after them"
    return $status
}

linux_suite() {
    build_suite "$here/build-test" "$@"
    tests_with_build_beside "$here/build-test" "$here/build-sanitize.log" \
        build_suite "$here/build-sanitize" "${sanitizer_options[@]}"
}

fuzz_and_package_builds() {
    "$here/scripts/fuzz.sh" --build-only && "$here/scripts/package.sh" --build-only
}

sanitizer_suite() {
    build_suite "$here/build-sanitize" "${sanitizer_options[@]}"
    tests_with_build_beside "$here/build-sanitize" "$here/build-fuzz-package.log" \
        fuzz_and_package_builds
}

# -O3 here, -O0 under the sanitizers, -O2 in the package: no warning at any level.
step "Windows suite" run_suite "$here/build-windows" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake"
step "Linux suite" linux_suite -DCMAKE_BUILD_TYPE=Release \
    -DVOLGAUGE_WINDOWS_EXE="$here/build-windows/volgauge.exe" -DVOLGAUGE_DOS_DIR="$here/build-dos"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
step "sanitizer suite" sanitizer_suite
unset ASAN_OPTIONS UBSAN_OPTIONS
step "fuzzing" "$here/scripts/fuzz.sh" "${FUZZ_SECONDS:-20}"
step "package" "$here/scripts/package.sh"
# The zips of the builds the suites tested.
step "Windows zip" env VOLGAUGE_BUILT="$here/build-windows" "$here/scripts/windows.sh"
step "DOS zip" env VOLGAUGE_BUILT="$here/build-dos" "$here/scripts/dos.sh"
echo "tests: $passed passed, $failed failed, $skipped skipped"
