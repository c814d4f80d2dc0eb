#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (seconds, default 30). An input that crashes is kept under
# fuzz/regressions/<target>/, where every build replays it as a test, and the
# run fails. With --build-only it builds the targets and stops.
set -Eeuo pipefail
trap 'code=$?; echo "${0##*/}: line $LINENO failed (exit $code): $BASH_COMMAND" >&2' ERR
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
"$here/scripts/setup.sh" --tests || exit
cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVOLGAUGE_FUZZ=ON \
    -DVOLGAUGE_TESTS=OFF -DVOLGAUGE_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build-fuzz" --target text_to_number_fuzz key_decoder_fuzz
[[ "$seconds" == --build-only ]] && exit 0
targets=(text_to_number key_decoder)
# The targets run side by side, each for the whole time.
pids=()
for target in "${targets[@]}"; do
    work="$here/build-fuzz/$target"
    mkdir -p "$work/corpus" "$work/artifacts"
    cp "$here/fuzz/regressions/$target/"* "$work/corpus/" 2>/dev/null || true
    "$here/build-fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len=256 \
        -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    work="$here/build-fuzz/$target"
    if ! wait "${pids[$i]}"; then
        status=1
        tail -n 30 "$work/log"
        for crash in "$work/artifacts/"*; do
            [[ -e "$crash" ]] && cp "$crash" "$here/fuzz/regressions/$target/"
        done
        echo "fuzz: $target crashed; the input is kept in fuzz/regressions/$target/" >&2
    else
        echo "fuzz: $target: $(grep -E '^(Done|#[0-9]+)' "$work/log" | tail -n 1)"
    fi
done
exit $status
